/*
 * Covers an area with a dark backdrop that fades in and a card that slides up, then waits for a
 * two-finger swipe in a randomly drawn direction or for a tap. create() first puts the gate under
 * a shared pointer and then runs build(), which lays out the views, starts both entrance
 * animations and attaches the recognizers. The swipe leads to accessGranted() and taps lead to
 * closeGate(). The two share leaving_, so whichever comes first wins, and both end by taking the
 * gate out of its parent. Callbacks hold the gate weakly, while the animations hold the views they
 * move strongly.
 */
#include "Shared/QGParentGate.h"

#include <optional>
#include <utility>

#include "app/Constants.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/controls/AttributedText.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/ui/SwipeGestureRecognizer.h"
#include "toolkit/ui/TapGestureRecognizer.h"

namespace {

constexpr double kBoxWidth = 300;
constexpr double kBoxHeight = 150;
constexpr double kHeaderHeight = 50;
constexpr double kCornerRadius = 15;
constexpr double kDimmedAlpha = 0.5;
constexpr double kDuration = 0.3;
constexpr int kFingers = 2;

// A filled-in instruction and where its direction word and count went.
struct FilledFormat {
    std::string text;
    // Unset when the format has no such placeholder; when one is repeated, the first place is
    // kept.
    std::optional<std::pair<size_t, size_t>> word, count;  // offset, length
};

// Fills "%@" and "%d" placeholders in order, as a translated format may
// place them; "%%" stands for a percent sign.
FilledFormat fillFormat(const std::string& format, const std::string& word, int count,
                        const std::string& suffix) {
    FilledFormat out;
    // Placeholders are told apart by order alone: the first "%@" takes the word, later ones take
    // the suffix. With "left", 2 and "s", "Swipe %@\nwith %d finger%@ to continue." becomes "Swipe
    // left\nwith 2 fingers to continue.", with word at {6, 4} and count at {16, 1}.
    int objects = 0;
    auto insert = [&out](const std::string& part) {
        // The offset must be read before the append, while the text's size is still the place
        // where the part will begin.
        std::pair<size_t, size_t> range{out.text.size(), part.size()};
        out.text += part;
        return range;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        // A percent sign that ends the format has no kind character after it, so it is copied as
        // it stands; this check also keeps the ++i below within the string.
        if (format[i] != '%' || i + 1 == format.size()) {
            out.text += format[i];
            continue;
        }
        char kind = format[++i];
        if (kind == '@') {
            if (objects++ == 0) {
                auto range = insert(word);
                if (!out.word)
                    out.word = range;
            } else {
                out.text += suffix;
            }
        } else if (kind == 'd') {
            auto range = insert(std::to_string(count));
            if (!out.count)
                out.count = range;
        } else if (kind == '%') {
            out.text += '%';
        } else {
            // An unknown placeholder such as "%x" stays in the text unchanged. The braces matter:
            // they make a string of these two characters, while parentheses would pick the
            // constructor taking a repeat count and a character.
            out.text += std::string{'%', kind};
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<QGParentGate> QGParentGate::create(tk::Rect frame) {
    auto gate = std::make_shared<QGParentGate>(frame);
    // build() calls shared_from_this(), which throws std::bad_weak_ptr until a shared pointer owns
    // the object, so this work cannot move into the constructor. A gate made without create() has
    // no views.
    gate->build();
    return gate;
}

QGParentGate::QGParentGate(tk::Rect frame) : tk::View(frame) {}

void QGParentGate::build() {
    const tk::Rect area = bounds();
    // Captured weakly because the recognizers belong to the gate and its subviews; a strong
    // pointer in their callbacks would let the gate keep itself alive.
    std::weak_ptr<QGParentGate> weak = std::static_pointer_cast<QGParentGate>(shared_from_this());
    auto onTap = [weak](tk::GestureRecognizer&) {
        if (auto gate = weak.lock())
            gate->closeGate();
    };

    blackBackground_ = std::make_shared<tk::View>(area);
    blackBackground_->setBackgroundColor(tk::Color::black());
    blackBackground_->setAlpha(0);
    addSubview(blackBackground_);
    // The local copy lets the animation capture the view itself instead of `this`, so the block
    // stays valid whatever happens to the gate.
    auto dim = blackBackground_;
    tk::View::animate(kDuration, [dim] { dim->setAlpha(kDimmedAlpha); });
    blackBackground_->addGestureRecognizer(tk::TapGestureRecognizer::create(onTap));

    // Only the size counts here, as the centre is set next. On an area 800 high the centre starts
    // at 950 and the top edge at 875, which is 75 below the bottom.
    box_ = std::make_shared<tk::View>(tk::Rect(0, 0, kBoxWidth, kBoxHeight));
    // Starts wholly below the bottom edge.
    box_->setCenter({blackBackground_->center().x, area.height() + kBoxHeight});
    box_->layer().setCornerRadius(kCornerRadius);
    box_->layer().setShadowColor(tk::Color::black());
    box_->layer().setShadowRadius(8);
    box_->layer().setShadowOpacity(0.2);
    box_->layer().setShadowOffset({0, 0});
    box_->setBackgroundColor(tk::Color::white());
    addSubview(box_);

    // Clips the header band to the card's rounded top corners while the
    // card keeps its unclipped shadow.
    auto clip = std::make_shared<tk::View>(tk::Rect(0, 0, kBoxWidth, kBoxHeight));
    clip->layer().setCornerRadius(kCornerRadius);
    clip->setClipsToBounds(true);
    clip->setBackgroundColor(tk::Color::clear());
    box_->addSubview(clip);

    QGSoundEngine::playSwishSound();
    auto box = box_;
    // Taken from bounds(), so the point is in the gate's own coordinates, the ones its subviews
    // are placed in.
    const tk::Point middle = area.center();
    tk::View::animate(kDuration, [box, middle] { box->setCenter(middle); });

    // Drawn once and kept, since the band and the marked words of the instruction must match.
    // Components stay below 0.8, which keeps the white title off a white band.
    headerColor_ = Constants::randomDarkColor();
    auto header = std::make_shared<tk::View>(tk::Rect(0, 0, kBoxWidth, kHeaderHeight));
    header->setBackgroundColor(headerColor_);
    clip->addSubview(header);

    // In the 300 by 50 band this puts the control at x 260 to 290 and y 10 to 40, a margin of 10
    // above, below and to the right.
    auto close =
        std::make_shared<tk::ImageView>(tk::Rect(header->bounds().width() - 40, 10, 30, 30));
    close->setImage(tk::Image::named("close"));
    close->setUserInteractionEnabled(true);
    close->addGestureRecognizer(tk::TapGestureRecognizer::create(onTap));
    header->addSubview(close);

    auto title = std::make_shared<tk::Label>(tk::Rect(0, 0, kBoxWidth, kHeaderHeight));
    title->setTextAlignment(tk::TextAlignment::Center);
    title->setBackgroundColor(tk::Color::clear());
    title->setFont(tk::Font::named("Rubik-Regular", 20));
    title->setTextColor(tk::Color::white());
    title->setText(tk::localized("For Parents"));
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.75);
    // A label takes no touches, so a tap on the close control under the
    // title still reaches it.
    header->addSubview(title);

    // One draw feeds both the word shown and the recognizer below; drawing again for either would
    // ask for one swipe and accept another.
    direction_ = Constants::randomDirection();
    const std::string word = Constants::stringForDirection(direction_);

    // Starts where the header ends: y 50 to 140 on a card 150 high.
    order_ = std::make_shared<tk::Label>(
        tk::Rect(0, title->frame().height(), box_->bounds().width(), 90));
    order_->setTextAlignment(tk::TextAlignment::Center);
    order_->setFont(tk::Font::named("Rubik-Bold", 18));
    order_->setBackgroundColor(tk::Color::clear());
    order_->setTextColor(tk::Color::black());
    order_->setNumberOfLines(2);
    box_->addSubview(order_);
    order_->setAttributedText(instructionText(word, headerColor_));

    // Catches taps on the rest of the gate, the card included. Should one tap reach several of the
    // recognizers sharing onTap, leaving_ lets only the first close the gate.
    addGestureRecognizer(tk::TapGestureRecognizer::create(onTap));
    auto swipe = tk::SwipeGestureRecognizer::create([weak](tk::GestureRecognizer&) {
        if (auto gate = weak.lock())
            gate->accessGranted();
    });
    swipe->setNumberOfTouchesRequired(kFingers);
    // The codes 1, 2, 4 and 8 are single bits, so the cast gives a mask that accepts exactly one
    // direction.
    swipe->setDirection(static_cast<unsigned>(direction_));
    addGestureRecognizer(swipe);
}

tk::AttributedText QGParentGate::instructionText(const std::string& directionWord,
                                                 const tk::Color& accent) {
    // The count's plural form is the translation's to choose; English keeps
    // the suffix the format asks for.
    const FilledFormat filled =
        fillFormat(tk::localizedPlural("Swipe %@\nwith %d finger%@ to continue.", kFingers),
                   directionWord, kFingers, "s");
    tk::AttributedText styled(filled.text);
    tk::TextAttributes base;
    base.foregroundColor = tk::Color::black();
    base.font = tk::Font::named("Rubik-Bold", 18);
    // The base goes on first, over the whole text; added after the accent, its black would cover
    // the marked words.
    styled.addAttributes(base);
    tk::TextAttributes marked;
    marked.foregroundColor = accent;
    // The word and the count are coloured where the format put them, wherever
    // a translation places them; only what is there: a translation may drop
    // either.
    for (const auto& range : {filled.word, filled.count}) {
        // An empty direction word gives a range of length 0, which has nothing to colour.
        if (range && range->second > 0)
            styled.addAttributes(marked, range->first, range->second);
    }
    tk::TextAttributes paragraph;
    paragraph.paragraphStyle = tk::ParagraphStyle{10, tk::TextAlignment::Center};
    styled.addAttributes(paragraph);
    return styled;
}

void QGParentGate::accessGranted() {
    if (leaving_)
        return;
    // Set before the action runs, so an action that itself calls closeGate() or accessGranted()
    // returns at once instead of starting a second exit.
    leaving_ = true;
    // Calling an empty std::function throws std::bad_function_call; with no action set, the gate
    // simply leaves.
    if (actionItem_)
        actionItem_();
    QGSoundEngine::shared().playAudeioWithFilename("home2", "wav");
    QGSoundEngine::playSwishSound();

    std::weak_ptr<QGParentGate> weak = std::static_pointer_cast<QGParentGate>(shared_from_this());
    auto dim = blackBackground_;
    tk::View::animate(
        kDuration, [dim] { dim->setAlpha(0); }, [dim](bool) { dim->removeFromSuperview(); });
    auto box = box_;
    // The same spot the card came from: with a backdrop 800 high, the centre goes back to 800 +
    // 150 = 950.
    const tk::Point below{dim->center().x, dim->frame().height() + box->frame().height()};
    tk::View::animate(
        kDuration, [box, below] { box->setCenter(below); },
        [box, weak](bool) {
            // The gate goes together with the card, and the backdrop's own animation removes the
            // backdrop. The gate may already be gone by now, hence the lock.
            box->removeFromSuperview();
            if (auto gate = weak.lock())
                gate->removeFromSuperview();
        });
}

void QGParentGate::closeGate() {
    if (leaving_)
        return;
    leaving_ = true;
    QGSoundEngine::playSwishSound();

    std::weak_ptr<QGParentGate> weak = std::static_pointer_cast<QGParentGate>(shared_from_this());
    auto dim = blackBackground_;
    auto box = box_;
    const double bottom = bounds().height();
    tk::View::animate(
        kDuration,
        [dim, box, bottom] {
            dim->setAlpha(0);
            // Moves the frame rather than the centre, so the card stops with its top edge exactly
            // on the bottom edge: at y 800 on a gate 800 high, where accessGranted() takes it on
            // to 875.
            tk::Rect frame = box->frame();
            box->setFrame({frame.x(), bottom, frame.width(), frame.height()});
        },
        [dim, box, weak](bool) {
            dim->removeFromSuperview();
            box->removeFromSuperview();
            if (auto gate = weak.lock())
                gate->removeFromSuperview();
        });
}
