#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Tint.h"
#include "toolkit/ui/View.h"

namespace tk {

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellAccessoryType {
    None,
    DisclosureIndicator,
    DetailDisclosureButton,
    Checkmark
};

// A row of a table: a content view with a text label, an accessory at the
// right (a view of its own or a standard chevron or checkmark), and the
// highlighted and selected states the table sets as a finger presses and
// lifts. Subclasses override setHighlighted / setSelected for their own
// feedback; the base shows a grey background unless the selection style is
// none.
class TableViewCell : public View, public TintColorProviding {
  public:
    static constexpr double kDefaultHeight = 44;
    static constexpr double kMargin = 16;

    explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});
    ~TableViewCell() override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    TableViewCellStyle style() const { return style_; }

    const std::shared_ptr<View>& contentView() const { return contentView_; }
    // Made on first use, inside the content view.
    const std::shared_ptr<Label>& textLabel();
    bool hasTextLabel() const { return textLabel_ != nullptr; }

    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);

    std::optional<Color> tintColor() const override { return tint_; }
    void setTintColor(std::optional<Color> color);

    // Called before the cell is handed out again for another row.
    virtual void prepareForReuse();

    void layoutSubviews() override;

  private:
    friend class TableView;
    void updateSelectionBackground(bool animated);
    void updateAccessory();

    TableViewCellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<View> accessoryView_;
    // The chevron or checkmark of accessoryType, when no accessory view is set.
    std::shared_ptr<ImageView> standardAccessory_;
    std::shared_ptr<View> selectedBackground_;
    std::shared_ptr<View> separator_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool highlighted_ = false;
    bool selected_ = false;
    std::optional<Color> tint_;
};

}  // namespace tk
