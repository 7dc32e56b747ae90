#pragma once

#include <QLabel>

namespace ui {

// A label of one line whatever its text: a text too long for its width is drawn cut with "…",
// and the whole text shows as its tooltip. text() stays the whole text, and the label asks the
// layout for no more width than a few characters, so a long message never widens the window.
class ElidedLabel final : public QLabel
{
public:
    explicit ElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    // The text, and the same as its tooltip when it does not fit.
    void set_full_text(const QString& text);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void update_tooltip();
};

} // namespace ui
