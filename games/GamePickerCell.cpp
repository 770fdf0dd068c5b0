/*
 * Builds a card's views once and refills them for whichever game it is given. The constructor
 * nests the two labels in a container inside the content view; configure then sets colour, texts
 * and decoration and asks for a layout pass. layoutSubviews places the views from the current text
 * sizes, and setHighlighted animates the pressed look.
 */
#include "games/GamePickerCell.h"

#include "games/OutlinedLabel.h"
#include "games/PickerGame.h"

GamePickerCell::GamePickerCell(const tk::Rect& frame)
    : tk::CollectionViewCell(frame),
      titleLabel_(std::make_shared<OutlinedLabel>()),
      subtitleLabel_(std::make_shared<tk::Label>()),
      containerView_(std::make_shared<tk::View>()) {
    setupViews();
}

void GamePickerCell::setupViews() {
    auto& card = containerView_->layer();
    card.setCornerRadius(kPickerCardCornerRadius);
    // This is also the resting radius that setHighlighted goes back to, so the two values must
    // change together.
    card.setShadowRadius(8);
    card.setShadowOffset({0, 4});
    card.setShadowColor(tk::Color::black());
    card.setShadowOpacity(0.3);
    contentView()->addSubview(containerView_);

    titleLabel_->setTextColor(tk::Color::white());
    titleLabel_->setTextAlignment(tk::TextAlignment::Center);
    titleLabel_->setFont(tk::Font::named("Rubik-Bold", 36));
    auto& title = titleLabel_->layer();
    title.setShadowColor(tk::Color::black());
    title.setShadowOffset({2, 2});
    title.setShadowRadius(4);
    title.setShadowOpacity(0.8);
    containerView_->addSubview(titleLabel_);

    subtitleLabel_->setTextColor(tk::Color::white().withAlpha(0.9));
    subtitleLabel_->setTextAlignment(tk::TextAlignment::Center);
    subtitleLabel_->setFont(tk::Font::named("Rubik-Regular", 18));
    auto& subtitle = subtitleLabel_->layer();
    subtitle.setShadowColor(tk::Color::black());
    subtitle.setShadowOffset({1, 1});
    subtitle.setShadowRadius(2);
    subtitle.setShadowOpacity(0.6);
    containerView_->addSubview(subtitleLabel_);
}

void GamePickerCell::layoutSubviews() {
    tk::CollectionViewCell::layoutSubviews();
    // The container fills the content view; the title sits 12 points above
    // the centre and the subtitle 8 points under the title.
    containerView_->setFrame(contentView()->bounds());
    // Bounds rather than frame, because the children are placed in the container's own
    // coordinates.
    tk::Rect card = containerView_->bounds();
    // What a card's decoration added stays pinned to the container's edges.
    for (const auto& child : containerView_->subviews())
        if (child != titleLabel_ && child != subtitleLabel_)
            child->setFrame(card);
    // The title goes first because the subtitle's top is taken from its frame. On a card 200 high
    // with a title 40 high, the title starts at 100 - 12 - 20 = 68 and ends at 108, so the
    // subtitle starts at 116.
    tk::Size title = titleLabel_->intrinsicContentSize();
    titleLabel_->setFrame({card.midX() - title.width / 2, card.midY() - 12 - title.height / 2,
                           title.width, title.height});
    tk::Size subtitle = subtitleLabel_->intrinsicContentSize();
    subtitleLabel_->setFrame({card.midX() - subtitle.width / 2, titleLabel_->frame().maxY() + 8,
                              subtitle.width, subtitle.height});
}

// Cells are reused, so the colour, both texts and the hidden flag are set on each call, leaving
// none of them from the previous game.
void GamePickerCell::configure(PickerGame& game) {
    containerView_->setBackgroundColor(game.backgroundColor());
    titleLabel_->setText(game.title());
    auto subtitle = game.subtitle();
    subtitleLabel_->setText(subtitle);
    // A missing subtitle and an empty one are treated alike. Hiding the label does not move the
    // title, whose position does not depend on it.
    subtitleLabel_->setHidden(!subtitle || subtitle->empty());
    game.decorateCard(*containerView_);
    // New texts change the labels' intrinsic sizes, and views added by the decoration still need
    // their frames; layoutSubviews sees to both.
    setNeedsLayout();
}

void GamePickerCell::setHighlighted(bool highlighted) {
    tk::CollectionViewCell::setHighlighted(highlighted);
    // Starting from the current state lets a quick release grow the card back from wherever the
    // shrinking had got to, without a jump. At 0.95 a card 300 wide is drawn 285 wide.
    tk::View::animate(0.1, 0, tk::kAnimationOptionBeginFromCurrentState, [this, highlighted] {
        setTransform(highlighted ? tk::AffineTransform::makeScale(0.95, 0.95)
                                 : tk::AffineTransform::identity());
        containerView_->layer().setShadowRadius(highlighted ? 4 : 8);
    });
}
