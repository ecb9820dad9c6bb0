// The status bar's display of the render's progress.
#pragma once

#include <QProgressBar>

namespace kelm {

/// Blank until it is switched on and has a value or a text. Its setters paint at once, for a host
/// that reports while it keeps the GUI thread busy.
class KELMProgressBar final : public QProgressBar {
    Q_OBJECT

public:
    static constexpr float kNoValue = -1.0f;

    explicit KELMProgressBar(QWidget* parent);

    void setProgressEnabled(bool enabled);

    /// `fraction` runs from 0 to 1; a negative one is no value.
    void setProgressTextAndValue(const QString& text, float fraction);

    QString text() const override { return progressText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool progressEnabled = false;
    QString progressText;
    float progressValue = kNoValue;
};

} // namespace kelm
