/*
 * Hands a mail draft to the desktop by opening it as a mailto: URL, behind a view that shows
 * nothing. The setters fill the draft before presentation; viewDidAppear() then reports it as an
 * event, builds the URL with mailtoURL() and tells the delegate the outcome on a later run loop
 * pass. This happens once per controller, so a second draft needs a new one.
 */
#include "toolkit/services/MailComposeViewController.h"

#include <cctype>
#include <cstdio>

#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/SystemServices.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/View.h"

namespace tk {

namespace {

// Percent-encodes all but the unreserved characters (and `keep`).
std::string encode(const std::string& text, const std::string& keep = "") {
    std::string out;
    // Unsigned, because UTF-8 bytes above 127 would be negative as char, which isalnum() does not
    // accept. Each byte is encoded alone: "é" becomes %C3%A9.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            keep.find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Steps past the inserted text, so a replacement is not searched again. The searched text must
    // not be empty, or the loop would match without end.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

}  // namespace

bool MailComposeViewController::canSendMail() {
    return SystemServices::shared().hasHandlerForScheme("mailto");
}

MailComposeViewController::MailComposeViewController() {
    // Nothing of it shows: the screen under it stays as it is.
    modalPresentationStyle = ModalPresentationStyle::OverFullScreen;
}

void MailComposeViewController::loadView() {
    auto v = std::make_shared<View>(Application::shared().screenBounds());
    v->setBackgroundColor(Color::clear());
    v->setUserInteractionEnabled(false);
    setView(v);
}

std::string MailComposeViewController::plainText(const std::string& html) {
    std::string text;
    for (size_t i = 0; i < html.size(); ++i) {
        if (html[i] != '<') {
            text += html[i];
            continue;
        }
        size_t end = html.find('>', i);
        // A "<" that is never closed drops the rest of the text.
        if (end == std::string::npos)
            break;
        std::string tag = html.substr(i + 1, end - i - 1);
        for (char& c : tag)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The prefix test takes "br", "br/" and "br /" alike. "<p>Hi</p>A<br>B" becomes "Hi", "A"
        // and "B" on three lines.
        if (tag == "/p" || tag.rfind("br", 0) == 0)
            text += '\n';
        i = end;
    }
    // Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" stays as visible
    // text. The ampersand comes last: earlier, "&amp;lt;" would turn into "<" instead of "&lt;".
    replaceAll(text, "&lt;", "<");
    replaceAll(text, "&gt;", ">");
    replaceAll(text, "&quot;", "\"");
    replaceAll(text, "&#39;", "'");
    replaceAll(text, "&nbsp;", " ");
    replaceAll(text, "&amp;", "&");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string MailComposeViewController::mailtoURL() const {
    std::string url = "mailto:";
    for (size_t i = 0; i < to_.size(); ++i) {
        if (i > 0)
            url += ',';
        url += encode(to_[i], "@+");
    }
    std::string body = html_ ? plainText(body_) : body_;
    // Encoding keeps an "&" in the text (%26) from starting another field, and carries line breaks
    // as %0A.
    url += "?subject=" + encode(subject_) + "&body=" + encode(body);
    return url;
}

void MailComposeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (handedOver_)
        return;
    // Set before the event goes out, so appearing again cannot hand the draft over twice.
    handedOver_ = true;
    emitEvent("mail", {{"to", to_}, {"subject", subject_}, {"body", body_}, {"html", html_}});
    bool opened = canSendMail() && SystemServices::shared().openURL(mailtoURL());
    // On a later pass, so that the delegate dismisses a composer whose
    // presentation has finished.
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Holds only a weak reference: a composer released before the next pass is not kept alive, and
    // its delegate hears nothing.
    RunLoop::main().async([weak, opened] {
        auto self = std::static_pointer_cast<MailComposeViewController>(weak.lock());
        if (!self)
            return;
        if (auto delegate = self->delegate_.lock())
            delegate->mailComposeController(
                *self, opened ? MailComposeResult::Saved : MailComposeResult::Failed,
                opened ? std::nullopt : std::optional<std::string>("no mail program"));
    });
}

}  // namespace tk
