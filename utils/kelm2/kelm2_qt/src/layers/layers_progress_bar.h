// The thin bar under the layer tree that shows a slow update of the image.
#pragma once

#include <QProgressBar>

namespace kelm {

class LayersProgressBar : public QProgressBar {
    Q_OBJECT

public:
    LayersProgressBar()
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFormat({});
        setValue(0);
    }

    void setBusy(bool busy) { setRange(0, busy ? 0 : 100); }

    QSize sizeHint() const override { return {10, 3}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace kelm
