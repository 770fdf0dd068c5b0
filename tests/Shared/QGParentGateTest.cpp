/*
 * Puts a parent gate over a plain view and checks that a two-finger swipe the asked way runs its
 * action, that a tap closes it without the action, and that its instruction is coloured rightly.
 * The direction and header colour come from scripted values, which open() queues before it makes a
 * gate. Swipes are fed to the application as raw touches, and tests advance 0.35 s to get past an
 * entrance or an exit. The action counter, the sounds and the gate's place in the view tree tell
 * the outcome.
 */
#include "Shared/QGParentGate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/AppFixture.h"
#include "app/Constants.h"
#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/SwipeDirection.h"

namespace {

using D = tk::SwipeDirection;

// The view measures 390 by 844, so its centre is (195, 422), where the card comes to rest and
// which a swipe's first finger crosses.
class QGParentGateTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        screen = std::make_shared<tk::View>(tk::Rect(0, 0, 390, 844));
        window->addSubview(screen);
    }

    // A gate over the screen asking for `direction`, its header colour drawn
    // from the three values before it; counts the runs of its action.
    std::shared_ptr<QGParentGate> open(int direction) {
        // The fourth scripted value picks the direction: 0 right, 1 left, 2 up, 3 down. A new
        // order in the gate's draw needs the same change here.
        const uint32_t code = direction == D::right  ? 0
                              : direction == D::left ? 1
                              : direction == D::up   ? 2
                                                     : 3;
        script({10, 20, 30, code});
        auto gate = QGParentGate::create(screen->frame());
        gate->setActionItem([this] { ++actions; });
        screen->addSubview(gate);
        // Set aside before the clear, so that soundsPlayed() later lists just what follows the
        // opening.
        openingSounds = soundsPlayed();
        events.clear();
        return gate;
    }

    // As the headless swipe: fingers 40 points apart crossing the centre,
    // 200 points in 0.15 s, one move a frame.
    void swipe(tk::Point along, int fingers) {
        // For a swipe to the right `along` is (1, 0): the first finger goes from x 95 to 295 and
        // the second, 40 points beside it, from 135 to 335.
        const tk::Point start = tk::Point{195, 422} - along * 100;
        std::vector<tk::TouchInput> changes;
        for (int f = 0; f < fingers; ++f)
            changes.push_back(
                {f + 1, tk::TouchInput::Phase::Began, start + tk::Point{40.0 * f, 0}});
        tk::Application::shared().handleTouches(changes);
        // Each move follows a frame, so time has passed between the touches. At i = 9 the fraction
        // is 1 and the fingers have covered the full 200 points.
        for (int i = 1; i <= 9; ++i) {
            frame();
            for (auto& c : changes) {
                c.phase = tk::TouchInput::Phase::Moved;
                c.location = start + tk::Point{40.0 * (c.id - 1), 0} + along * (200.0 * i / 9);
            }
            tk::Application::shared().handleTouches(changes);
        }
        // The fingers lift where the last move left them. No frame follows, so the caller sees the
        // gate as it is right after the swipe.
        for (auto& c : changes)
            c.phase = tk::TouchInput::Phase::Ended;
        tk::Application::shared().handleTouches(changes);
    }

    // y grows downwards, so up is -1.
    static tk::Point vectorOf(int direction) {
        switch (direction) {
            case D::right:
                return {1, 0};
            case D::left:
                return {-1, 0};
            case D::up:
                return {0, -1};
            default:
                return {0, 1};
        }
    }

    bool onScreen(const QGParentGate& gate) const { return gate.superview() == screen.get(); }

    std::shared_ptr<tk::View> screen;
    // open() does not reset this, so a test with several gates sets it to 0 itself or reckons with
    // the earlier runs.
    int actions = 0;
    std::vector<std::string> openingSounds;
};

// The card, the title and the instruction of a built gate.
struct Parts {
    std::shared_ptr<tk::View> dim, card, header;
    std::shared_ptr<tk::ImageView> close;
    std::shared_ptr<tk::Label> title, order;
};

// Finds the views by position and so depends on the order they were added: the dimming before the
// card, and in the card the clipping view with the header before the instruction. A missing view
// makes at() throw; one of another class comes back null.
Parts partsOf(const QGParentGate& gate) {
    Parts p;
    p.dim = gate.subviews().at(0);
    p.card = gate.subviews().at(1);
    auto clip = p.card->subviews().at(0);
    p.header = clip->subviews().at(0);
    p.close = std::dynamic_pointer_cast<tk::ImageView>(p.header->subviews().at(0));
    p.title = std::dynamic_pointer_cast<tk::Label>(p.header->subviews().at(1));
    p.order = std::dynamic_pointer_cast<tk::Label>(p.card->subviews().at(1));
    return p;
}

}  // namespace

TEST_F(QGParentGateTest, SlidesUpACardAskingForTheDirectionInTheHeaderColour) {
    auto gate = open(D::up);
    EXPECT_EQ(gate->direction(), D::up);
    for (double part :
         {gate->headerColor().red(), gate->headerColor().green(), gate->headerColor().blue()})
        EXPECT_LT(part, 0.8) << "a dark colour";
    Parts p = partsOf(*gate);
    ASSERT_TRUE(p.close && p.title && p.order);

    // It starts below the screen, undimmed, and arrives in 0.3 s.
    EXPECT_EQ(p.card->layer().presentation().position, (tk::Point{195, 844 + 150}));
    EXPECT_DOUBLE_EQ(p.dim->layer().presentation().opacity, 0);
    EXPECT_EQ(openingSounds, std::vector<std::string>{"swish.wav"});
    advance(0.35);
    EXPECT_EQ(p.card->layer().presentation().position, (tk::Point{195, 422}));
    EXPECT_DOUBLE_EQ(p.dim->layer().presentation().opacity, 0.5);
    // Centred on (195, 422), the card covers x 45 to 345 and y 347 to 497. The taps in the tests
    // below are aimed by these numbers.
    EXPECT_EQ(p.card->bounds(), tk::Rect(0, 0, 300, 150));
    EXPECT_DOUBLE_EQ(p.card->layer().cornerRadius(), 15);
    EXPECT_DOUBLE_EQ(p.card->layer().shadowOpacity(), 0.2);

    EXPECT_EQ(p.header->backgroundColor(), gate->headerColor());
    EXPECT_EQ(p.title->text(), "For Parents");
    EXPECT_EQ(p.title->font().name(), "Rubik-Regular");
    EXPECT_EQ(p.title->textColor(), tk::Color::white());
    EXPECT_EQ(p.close->frame(), tk::Rect(260, 10, 30, 30));
    EXPECT_EQ(p.order->frame(), tk::Rect(0, 50, 300, 90));
    EXPECT_EQ(p.order->numberOfLines(), 2);

    const auto& text = *p.order->attributedText();
    EXPECT_EQ(text.string(), "Swipe up\nwith 2 fingers to continue.");
    // Reads the colour at the first place the text occurs, so a part that also came earlier in the
    // sentence would check the wrong spot.
    auto colourAt = [&](const std::string& part) {
        return text.attributesAt(text.string().find(part)).foregroundColor;
    };
    EXPECT_EQ(colourAt("up"), gate->headerColor());
    EXPECT_EQ(colourAt("2"), gate->headerColor());
    EXPECT_EQ(colourAt("Swipe"), tk::Color::black());
    EXPECT_EQ(colourAt("fingers"), tk::Color::black());
    EXPECT_EQ(text.attributesAt(0).font->name(), "Rubik-Bold");
    ASSERT_TRUE(text.paragraphStyle());
    EXPECT_DOUBLE_EQ(text.paragraphStyle()->lineSpacing, 10);
    EXPECT_EQ(text.paragraphStyle()->alignment, tk::TextAlignment::Center);
}

// Each direction passes with two fingers. The refused swipes go the opposite way or sideways, or
// go the right way with one finger or three.
TEST_F(QGParentGateTest, OnlyATwoFingerSwipeTheAskedWayPassesIt) {
    struct Case {
        int asked;
        int swiped;
        int fingers;
        bool passes;
    };
    const Case cases[] = {
        {D::right, D::right, 2, true}, {D::left, D::left, 2, true},   {D::up, D::up, 2, true},
        {D::down, D::down, 2, true},   {D::right, D::left, 2, false}, {D::up, D::down, 2, false},
        {D::down, D::right, 2, false}, {D::left, D::left, 1, false},  {D::up, D::up, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "asked " << c.asked << ", swiped " << c.swiped << " with " << c.fingers);
        actions = 0;
        auto gate = open(c.asked);
        advance(0.35);
        swipe(vectorOf(c.swiped), c.fingers);
        EXPECT_EQ(actions, c.passes ? 1 : 0);
        if (c.passes)
            EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"home2.wav", "swish.wav"}));
        else
            EXPECT_TRUE(soundsPlayed().empty()) << "a wrong answer gets no feedback";
        advance(0.35);
        EXPECT_EQ(onScreen(*gate), !c.passes);
        // A refused gate is still up and would otherwise stay on screen along with the next one.
        gate->removeFromSuperview();
    }
}

TEST_F(QGParentGateTest, TheActionRunsBeforeTheGateStartsLeaving) {
    auto gate = open(D::left);
    advance(0.35);
    // No alpha is -1, so this value would show that the action did not run.
    double dimAtAction = -1;
    // Replaces the counting action. The pointer is captured by reference, so the gate does not
    // keep itself alive through its own action.
    gate->setActionItem([&] { dimAtAction = gate->subviews().at(0)->alpha(); });
    swipe(vectorOf(D::left), 2);
    // Still the full dimming of a gate at rest, so the fade-out had not begun when the action ran.
    EXPECT_DOUBLE_EQ(dimAtAction, 0.5);
    EXPECT_TRUE(onScreen(*gate)) << "still leaving";
    advance(0.35);
    EXPECT_FALSE(onScreen(*gate));
    // The gate gives up its views as well, although the test still holds the gate itself.
    EXPECT_TRUE(gate->subviews().empty());
}

TEST_F(QGParentGateTest, ATapAnywhereClosesItWithoutTheAction) {
    struct Case {
        const char* where;
        tk::Point at;
    };
    // In the card's own coordinates the last three points are (150, 113) on the instruction, (55,
    // 25) on the header and (260, 25) on the left edge of the close control.
    const Case cases[] = {
        {"dimmed area", {195, 100}},
        {"inside the card", {195, 460}},
        {"the header", {100, 372}},
        {"the close control", {305, 372}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        actions = 0;
        auto gate = open(D::down);
        advance(0.35);
        tap(c.at);
        EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"}) << "one tap, one close";
        advance(0.35);
        EXPECT_EQ(actions, 0);
        EXPECT_FALSE(onScreen(*gate));
    }
}

// Both ways out are tried, passing and closing, each followed at once by more gestures. One exit
// must give one set of sounds and at most one run of the action.
TEST_F(QGParentGateTest, GesturesWhileLeavingAreIgnored) {
    // A second swipe or a tap during the exit ran the action again, played
    // the sounds again and removed the views a second time.
    auto gate = open(D::right);
    advance(0.35);
    swipe(vectorOf(D::right), 2);
    swipe(vectorOf(D::right), 2);
    tap(195, 100);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"home2.wav", "swish.wav"}));

    // The counter is not reset, so the 1 expected further down is the first gate's run and this
    // gate must add none.
    auto closing = open(D::right);
    advance(0.35);
    tap(195, 100);
    swipe(vectorOf(D::right), 2);
    tap(195, 100);
    EXPECT_EQ(actions, 1) << "no action once closing has begun";
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"swish.wav"});
    advance(0.35);
    EXPECT_FALSE(onScreen(*closing));
}

// After 0.1 s the card is a third of the way through its 0.3 s entrance. A swipe made then must
// count, without waiting for the card to arrive.
TEST_F(QGParentGateTest, GesturesDuringTheEntrancePassOrCloseIt) {
    auto gate = open(D::up);
    advance(0.1);
    swipe(vectorOf(D::up), 2);
    EXPECT_EQ(actions, 1);
}

TEST_F(QGParentGateTest, ATranslationLackingTheWordOrTheDigitLeavesThatColouringOut) {
    // Colouring a range that is not there coloured the wrong text (or a
    // range past the end).
    namespace fs = std::filesystem;
    fs::path folder = fs::path(sounds.path()) / "strings" / "xx";
    fs::create_directories(folder);
    std::ofstream(folder / "Localizable.json") << R"({
        "Swipe %@\nwith %d finger%@ to continue.": "Wisch mit zwei Fingern!"
    })";
    // Set after the file is written, so the new strings are there when the language is chosen.
    tk::Bundle::main().setLanguage("xx");
    const tk::Color accent(0.7, 0.1, 0.1);
    // The direction is given as a phrase the translation does not contain, and the number is
    // spelled out, so there is nothing to mark and each run must stay black.
    auto text = QGParentGate::instructionText("nach oben", accent);
    EXPECT_EQ(text.string(), "Wisch mit zwei Fingern!");
    for (const auto& run : text.runs())
        EXPECT_EQ(run.attributes.foregroundColor, tk::Color::black()) << run.start;

    // The digit alone is still marked when only the word is missing.
    fs::create_directories(folder.parent_path() / "yy");
    std::ofstream(folder.parent_path() / "yy" / "Localizable.json") << R"({
        "Swipe %@\nwith %d finger%@ to continue.": "Mit %d Fingern wischen."
    })";
    tk::Bundle::main().setLanguage("yy");
    text = QGParentGate::instructionText("nach oben", accent);
    ASSERT_EQ(text.string(), "Mit 2 Fingern wischen.");
    // Index 4 is the 2 in "Mit 2 Fingern". The %d received the number even though the %@ that
    // comes before it in the key is absent here.
    EXPECT_EQ(text.attributesAt(4).foregroundColor, accent);
    EXPECT_EQ(text.attributesAt(0).foregroundColor, tk::Color::black());
}

// Null replaces the counting action. The swipe must still be accepted and the gate must leave
// without calling anything.
TEST_F(QGParentGateTest, AGateWithoutAnActionOnlyDismissesItself) {
    auto gate = open(D::left);
    gate->setActionItem(nullptr);
    advance(0.35);
    swipe(vectorOf(D::left), 2);
    advance(0.35);
    EXPECT_FALSE(onScreen(*gate));
}

TEST_F(QGParentGateTest, EveryLanguageColoursItsOwnDirectionWordAndDigitWherePlaced) {
    auto& bundle = tk::Bundle::main();
    // Points the bundle at the app's real resources, so a language added there is tested with no
    // change here.
    bundle.setResourcePath(std::string(ZIMBLE_SOURCE_DIR) + "/resources");
    const tk::Color accent(0.7, 0.1, 0.1);
    for (const std::string& language : bundle.availableLanguages()) {
        bundle.setLanguage(language);
        for (int direction : {D::right, D::left, D::up, D::down}) {
            const std::string word = Constants::stringForDirection(direction);
            auto text = QGParentGate::instructionText(word, accent);
            // Collects the coloured runs with a bar after each, "up|2|" for the English up. A word
            // split into two runs, or an extra coloured one, changes the string and fails.
            std::string coloured;
            for (const auto& run : text.runs())
                if (run.attributes.foregroundColor == accent)
                    coloured += text.string().substr(run.start, run.length) + "|";
            SCOPED_TRACE(language + ": " + text.string());
            // The word and the digit, each once, in the order the sentence has them.
            const bool wordFirst = text.string().find(word) < text.string().find('2');
            // Translations may put the number before the direction, so the expected order is taken
            // from the sentence itself.
            EXPECT_EQ(coloured, wordFirst ? word + "|2|" : "2|" + word + "|");
            // A percent sign left over would mean a placeholder that was not filled in.
            EXPECT_EQ(text.string().find("%"), std::string::npos);
        }
    }
}
