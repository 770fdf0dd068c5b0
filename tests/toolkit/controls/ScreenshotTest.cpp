/*
 * Draws full screens with the software renderer, writes them as pictures and checks a few pixels
 * whose colour shows that a part is drawn and in its place. The fixture shows a demo screen in a
 * navigation controller; a test may present something over it, lets the animation end, takes a
 * picture and then samples that picture at points of the screen. Sampling reads the latest
 * picture, so one has to be taken first, and again after a change. The demo screen is laid out
 * from fixed coordinates for a screen 390 points wide and 844 high, and the sampled points depend
 * on them.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "ControlsFixture.h"
#include "toolkit/controls/ActivityViewController.h"
#include "toolkit/controls/AlertController.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Slider.h"
#include "toolkit/controls/Switch.h"
#include "toolkit/render/Renderer.h"
#include "toolkit/ui/NavigationBar.h"
#include "toolkit/ui/NavigationController.h"

using tk::Color;
using tk::Font;
using tk::Image;
using tk::Rect;

namespace {

// Pixels to a point: the 390 by 844 screen becomes a picture of 1170 by 2532 pixels.
constexpr double kScale = 3;

// A name that is not found gives a middle grey instead of stopping the test. For the page colour
// that is far enough from the expected value to fail the pixel checks.
Color named(const char* name) {
    return Color::named(name).value_or(Color(0.5, 0.5, 0.5));
}

// Every control on one screen, laid out as the parents' menu lays out its
// cards.
class Showcase : public tk::ViewController {
  public:
    // These two are kept so that the tests can find them on the screen. They are null until the
    // view has loaded.
    std::shared_ptr<tk::Switch> vibrate;
    std::shared_ptr<tk::Slider> speed;

    void viewDidLoad() override {
        setTitle("Menu");
        navigationItem().largeTitleDisplayMode = tk::LargeTitleDisplayMode::Always;
        auto& v = *view();
        v.setBackgroundColor(named("lightestGray"));

        auto close = std::make_shared<tk::Button>();
        close->setImage(Image::systemImageNamed("xmark", 20, tk::SymbolWeight::Bold),
                        tk::kControlStateNormal);
        close->setTintColor(Color::black());
        close->setContentEdgeInsets({10, 0, 10, 10});
        navigationItem().leftBarButtonItem = tk::BarButtonItem::withCustomView(close);

        // The running top edge of what comes next. The first header takes it from 150 to 190, the
        // four-row card ends at 382, the second header starts at 390 and its card ends at 574, the
        // picker card fills 618 to 736 and the buttons start at 750. The large button then ends at
        // 834, just inside the 844 points.
        double y = 150;
        header(v, "General", y);
        auto general = card(v, y, 4);
        row(*general, 0, "gear", "Zimble Settings", true);
        vibrate = std::make_shared<tk::Switch>();
        vibrate->setOn(true);
        row(*general, 1, "", "Vibrate", false, vibrate);
        row(*general, 2, "", "Pop Sound", false, std::make_shared<tk::Switch>());
        speed = std::make_shared<tk::Slider>(Rect(0, 0, 170, 31));
        // The range is widened before the value is given, so that 40 lies within it and fills two
        // fifths of the track.
        speed->setMaximumValue(100);
        speed->setValue(40);
        row(*general, 3, "", "Speed", false, speed);
        y = general->frame().maxY() + 8;

        header(v, "Support", y);
        auto support = card(v, y, 3);
        row(*support, 0, "bubble.fill", "Contact Developer", true);
        row(*support, 1, "star.fill", "Review Zimble", true);
        row(*support, 2, "square.and.arrow.up.fill", "Share Zimble", true);
        y = support->frame().maxY();

        auto privacy = tk::Button::buttonWithType(tk::ButtonType::System);
        tk::TextAttributes link;
        link.underlineStyle = tk::UnderlineStyle::Single;
        link.foregroundColor = Color(0.24, 0.24, 0.26, 0.6);
        privacy->setAttributedTitle(tk::AttributedText("Privacy Policy", link),
                                    tk::kControlStateNormal);
        privacy->sizeToFit();
        // The fitted width is kept and the height is replaced by a fixed 30 points.
        privacy->setFrame(Rect(26, y + 6, privacy->frame().width(), 30));
        v.addSubview(privacy);
        // Makes up the 6 points above the link, its 30 points of height and 8 points of space
        // below.
        y += 44;

        // A picker card: outlined title over the card's colour.
        auto game = std::make_shared<tk::View>(Rect(20, y, 350, 118));
        game->setBackgroundColor(Color(0.18, 0.22, 0.52));
        game->layer().setCornerRadius(22);
        game->layer().setBorderColor(Color::white());
        game->layer().setBorderWidth(6);
        game->layer().setShadowOpacity(0.3);
        game->layer().setShadowRadius(8);
        game->layer().setShadowOffset({0, 4});
        v.addSubview(game);
        auto title = std::make_shared<tk::Label>(Rect(0, 22, 350, 48));
        tk::TextAttributes outlined;
        outlined.font = Font::named("Rubik-Bold", 36);
        outlined.foregroundColor = Color::white();
        outlined.strokeColor = Color::black();
        outlined.strokeWidth = -2;
        outlined.paragraphStyle = tk::ParagraphStyle{0, tk::TextAlignment::Center};
        title->setAttributedText(tk::AttributedText("Classic", outlined));
        title->layer().setShadowColor(Color::black());
        title->layer().setShadowOffset({2, 2});
        title->layer().setShadowRadius(4);
        title->layer().setShadowOpacity(0.8);
        game->addSubview(title);
        auto subtitle = std::make_shared<tk::Label>(Rect(0, 72, 350, 24));
        subtitle->setText("Tap colorful dots");
        subtitle->setFont(Font::named("Rubik-Regular", 18));
        subtitle->setTextColor(Color::white().withAlpha(0.9));
        subtitle->setTextAlignment(tk::TextAlignment::Center);
        game->addSubview(subtitle);
        y = game->frame().maxY() + 14;

        // The app's image buttons and images along the bottom.
        auto play = std::make_shared<tk::Button>(Rect(20, y, 84, 84));
        play->setBackgroundImage(Image::named("assets/buttons/btn-large"), tk::kControlStateNormal);
        play->setImage(Image::named("assets/icon-play"), tk::kControlStateNormal);
        play->imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
        // A quarter of the side is 21 and an eighth of that is 2.625, so the insets are 18.375 and
        // 23.625. Opposite ones add up to 42, which leaves the icon 42 points each way and moves
        // it 2.625 off the middle.
        double b = 84 * 0.25, c = b * 0.125;
        play->setImageEdgeInsets({b - c, b + c, b + c, b - c});
        v.addSubview(play);
        double x = 124;
        for (const char* icon : {"assets/icon-menu", "assets/icon-back-arrow"}) {
            auto small = std::make_shared<tk::Button>(Rect(x, y + 10, 60, 64));
            small->setBackgroundImage(Image::named("assets/buttons/btn-small"),
                                      tk::kControlStateNormal);
            small->setImage(Image::named(icon), tk::kControlStateNormal);
            small->imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
            small->setImageEdgeInsets({13, 16, 16, 16});
            v.addSubview(small);
            // A 60 point button and a gap of 16. The buttons stand at 124 and 200 and leave x at
            // 276, so the two images after them start at 280 and 352, and the last ends at 382.
            x += 76;
        }
        auto appIcon = std::make_shared<tk::ImageView>(Rect(x + 4, y + 12, 60, 60));
        appIcon->setImage(Image::named("icons/zimble"));
        appIcon->setContentMode(tk::ContentMode::ScaleAspectFit);
        appIcon->layer().setCornerRadius(14);
        // The image is drawn as content of the view, so clipping is what makes it follow the
        // rounded corners.
        appIcon->setClipsToBounds(true);
        v.addSubview(appIcon);
        auto closeImage = std::make_shared<tk::ImageView>(Rect(x + 76, y + 27, 30, 30));
        closeImage->setImage(Image::named("close"));
        v.addSubview(closeImage);
    }

  private:
    // Takes y by reference and moves it past the header. The card below takes it by value, so the
    // caller has to read the card's frame to go on.
    void header(tk::View& v, const char* text, double& y) {
        auto label = std::make_shared<tk::Label>(Rect(26, y, 338, 40));
        label->setText(text);
        label->setFont(Font::named("Poppins-Bold", 16));
        label->setTextColor(named("blackIsh"));
        v.addSubview(label);
        y += 40;
    }
    std::shared_ptr<tk::View> card(tk::View& v, double y, int rows) {
        // Rows are 48 points high, and the row method relies on the same figure; a card made for
        // too few rows would have the last ones hanging out below it.
        auto c = std::make_shared<tk::View>(Rect(10, y, 370, 48.0 * rows));
        c->setBackgroundColor(Color::white());
        c->layer().setCornerRadius(6);
        v.addSubview(c);
        return c;
    }
    // Places one row inside a card by its index, in the card's own coordinates. The symbol, the
    // chevron and the accessory are optional, and the text moves left when there is no symbol.
    void row(tk::View& card, int index, const std::string& symbol, const std::string& text,
             bool disclosure, std::shared_ptr<tk::View> accessory = nullptr) {
        double y = index * 48.0;
        double x = 16;
        if (!symbol.empty()) {
            auto icon = std::make_shared<tk::ImageView>(Rect(16, y + 12, 24, 24));
            icon->setImage(Image::systemImageNamed(symbol, 20));
            icon->setContentMode(tk::ContentMode::ScaleAspectFit);
            icon->setTintColor(named("logo"));
            card.addSubview(icon);
            // Margin, icon and gap put the text at 51; without an icon it starts at the margin of
            // 16.
            x = 16 + 24 + 11;
        }
        auto label = std::make_shared<tk::Label>(Rect(x, y, 200, 48));
        label->setText(text);
        label->setFont(Font::named("Poppins-Medium", 16));
        card.addSubview(label);
        if (disclosure) {
            // Ends 16 points from the card's right edge, at 342 for a 12 point chevron, and 18
            // down centres it in the 48 point row.
            auto chevron = std::make_shared<tk::ImageView>(Rect(370 - 16 - 12, y + 18, 12, 12));
            chevron->setImage(
                Image::systemImageNamed("chevron.right", 12, tk::SymbolWeight::Semibold));
            chevron->setContentMode(tk::ContentMode::ScaleAspectFit);
            chevron->setTintColor(named("icon"));
            card.addSubview(chevron);
        }
        if (accessory) {
            // Keeps the accessory's own size and sets its place alone, so it must have a size by
            // now. The 170 by 31 slider goes to x 184 and 8.5 points down. It is added after the
            // label and so lies above the label's box where the two overlap.
            Rect f = accessory->frame();
            accessory->setFrame(
                Rect(370 - 16 - f.width(), y + (48 - f.height()) / 2, f.width(), f.height()));
            card.addSubview(accessory);
        }
    }
};

class Screenshot : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The scale is set before the screen is built and shown, so that what it draws is prepared
        // for the picture's 3 pixels a point.
        tk::Application::shared().setScreen({390, 844}, kScale, tk::UserInterfaceIdiom::Phone);
        screen = std::make_shared<Showcase>();
        nav = std::make_shared<tk::NavigationController>(screen);
        window->setRootViewController(nav);
        advance(0.5);
        folder = std::filesystem::path(::testing::TempDir()) / "zimble-controls";
        // A folder left by an earlier run is no error here, and pictures of the same name are
        // written again.
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        nav.reset();
        screen.reset();
        ControlsTest::TearDown();
    }
    // Renders the key window as the headless runner does and writes it.
    void shoot(const std::string& name) {
        tk::render::DrawList list;
        tk::Application::shared().compose(list);
        // The size in pixels has to match the screen's points times its scale, since the sampling
        // below works out its offsets the same way.
        renderer = tk::render::Renderer::makeSoftware(int(390 * kScale), int(844 * kScale));
        renderer->clear(Color::black());
        renderer->draw(list);
        pixels = renderer->readPixels();
        auto path = folder / (name + ".png");
        // The pixels are read before this point, so they can be sampled even if the file cannot be
        // written. A failed ASSERT leaves this helper alone, and the test calling it goes on.
        ASSERT_TRUE(renderer->writePNG(path.string()));
        std::cout << "screenshot: " << path.string() << "\n";
    }
    // The colour at a point of the screen.
    std::array<int, 3> at(double x, double y) const {
        // Points become pixels by scaling and cutting off the fraction: (5, 20) reads pixel (15,
        // 60), at byte (60 * width + 15) * 4. The point has to be on the screen, as the offset is
        // not checked.
        int px = int(x * kScale), py = int(y * kScale);
        const uint8_t* p = pixels->rgba.data() + (size_t(py) * pixels->width + px) * 4;
        return {p[0], p[1], p[2]};
    }
    tk::Point centreOf(const tk::View& v) const {
        return v.convertPointToView(v.bounds().center(), nullptr);
    }

    std::shared_ptr<Showcase> screen;
    std::shared_ptr<tk::NavigationController> nav;
    std::filesystem::path folder;
    std::unique_ptr<tk::render::Renderer> renderer;
    // Null until the first picture is taken and replaced by each later one.
    std::shared_ptr<tk::render::Bitmap> pixels;
};

// Compares channel by channel, so one that is too far off is enough to fail. The limit counts as
// near: with the usual tolerance a difference of 12 passes and 13 does not.
bool near(std::array<int, 3> got, std::array<int, 3> want, int tolerance = 12) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

}  // namespace

TEST_F(Screenshot, EveryControlOnOneScreen) {
    shoot("controls");
    // The page shows through the bar; cards are white; the switch that is on
    // is green and the slider's filled track is the tint.
    EXPECT_TRUE(near(at(5, 20), {0xF2, 0xF2, 0xF4}));
    // At y 160 the point is in the first header, to the right of its short word. The next one, at
    // y 200, is inside the card that begins at 190.
    EXPECT_TRUE(near(at(300, 160), {0xF2, 0xF2, 0xF4}));
    EXPECT_TRUE(near(at(200, 200), {255, 255, 255}));
    tk::Point on = centreOf(*screen->vibrate);
    // The knob of a switch that is on rests at the right, so 12 points left of the middle shows
    // the track and not the knob.
    EXPECT_TRUE(near(at(on.x - 12, on.y), {52, 199, 89}));
    tk::Rect track = screen->speed->convertRectToView(screen->speed->trackRect(), nullptr);
    // With the slider at 40 of 100, a point 20 points into the track is well within the filled
    // part.
    EXPECT_TRUE(near(at(track.x() + 20, track.midY()), {0, 122, 255}, 30));
}

TEST_F(Screenshot, AnAlertOverTheScreen) {
    auto alert = tk::AlertController::alertControllerWithTitle(
        "I love feedback!", "Would you like to write an App Store review, or email the developer?",
        tk::AlertControllerStyle::Alert);
    alert->addAction(
        tk::AlertAction::actionWithTitle("Write a Review", tk::AlertActionStyle::Default));
    alert->addAction(
        tk::AlertAction::actionWithTitle("Email Developer", tk::AlertActionStyle::Default));
    alert->addAction(tk::AlertAction::actionWithTitle("Cancel", tk::AlertActionStyle::Cancel));
    screen->presentViewController(alert, true);
    advance(1);
    shoot("alert");
    // The screen behind is dimmed; the card is light.
    auto dimmed = at(5, 20);
    // The page was 0xF2, or 242, before the alert came, so red has to have dropped below 222 to
    // count as dimmed.
    EXPECT_LT(dimmed[0], 0xF2 - 20);
    tk::Point card = centreOf(*alert->cardView());
    // Well to the left of the card's middle but still on the card.
    EXPECT_GT(at(card.x - 120, card.y)[0], 230);

    // Nothing behind the panel shows through it: black under its left half
    // and white under its right half leave it the same colour.
    Rect panel = alert->cardView()->convertRectToView(alert->cardView()->bounds(), nullptr);
    // Adds a block of colour half as wide as the panel to the screen's own view, which lies under
    // the alert, so the block can be noticed only through the panel.
    auto half = [&](double x, Color color) {
        auto v = std::make_shared<tk::View>(Rect(x, panel.y(), panel.width() / 2, panel.height()));
        v->setBackgroundColor(color);
        screen->view()->addSubview(v);
    };
    half(panel.x(), Color::black());
    half(panel.midX(), Color::white());
    advance(0.1);
    // A new picture is needed, as the one taken before has no blocks in it.
    shoot("alert-over-black-and-white");
    // Compared exactly, with no tolerance. The two points mirror each other, 20 points in from
    // either side and 8 down, so a panel that lets nothing through has the same colour at both.
    EXPECT_EQ(at(panel.x() + 20, panel.y() + 8), at(panel.maxX() - 20, panel.y() + 8));
}

TEST_F(Screenshot, TheShareSheet) {
    auto share = std::make_shared<tk::ActivityViewController>(std::vector<tk::ActivityItem>{
        tk::ActivityItem::text("Check out Zimble"),
        tk::ActivityItem::url("https://apps.example.test/app/id1234")});
    screen->presentViewController(share, true);
    advance(1);
    shoot("share");
    tk::Point row = centreOf(*share->activityButtons()[0]);
    // 20 points above the middle of the row, clear of its text, where the row's white ground
    // shows.
    EXPECT_TRUE(near(at(row.x, row.y - 20), {255, 255, 255}));
}
