#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/ui/ViewController.h"

namespace tk {

class MailComposeViewController;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class MailComposeViewControllerDelegate {
  public:
    virtual ~MailComposeViewControllerDelegate() = default;
    // The composer is done; the delegate dismisses it.
    virtual void mailComposeController(MailComposeViewController& controller,
                                       MailComposeResult result,
                                       const std::optional<std::string>& error) = 0;
};

// A mail draft handed to the device's mail program. Presenting it reports
// a "mail" event with the draft; in the window the draft then opens in the
// desktop's mail client as a mailto: address (an HTML body as its plain
// text). Once it is handed over the composer tells its delegate, with Saved
// (the draft is in the mail client) or Failed, and shows nothing meanwhile.
class MailComposeViewController : public ViewController {
  public:
    // Whether the device has a mail program to take a draft.
    static bool canSendMail();

    MailComposeViewController();

    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    void setToRecipients(std::vector<std::string> recipients) { to_ = std::move(recipients); }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    void setMessageBody(std::string body, bool isHTML) {
        body_ = std::move(body);
        html_ = isHTML;
    }
    const std::vector<std::string>& toRecipients() const { return to_; }
    const std::string& subject() const { return subject_; }
    const std::string& messageBody() const { return body_; }
    bool isHTML() const { return html_; }

    // The draft as a mailto: address: recipients, subject and the body as
    // plain text, percent-encoded.
    std::string mailtoURL() const;
    // The text of an HTML body: paragraphs and line breaks become new lines,
    // tags go, the common entities are decoded.
    static std::string plainText(const std::string& html);

    void loadView() override;
    void viewDidAppear(bool animated) override;

  private:
    std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
    std::vector<std::string> to_;
    std::string subject_;
    std::string body_;
    bool html_ = false;
    bool handedOver_ = false;
};

}  // namespace tk
