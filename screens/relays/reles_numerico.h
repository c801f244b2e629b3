#pragma once
// A real-valued numeric for the device's single-precision values: it keeps enough decimals
// that a value read from the device goes back unchanged when saved, and shows each value
// with the fewest digits that give back the same single-precision number (230, 0.1,
// 1.2345678) instead of a fixed count of decimals.
#include <QDoubleSpinBox>

class RelesNumeroReal : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit RelesNumeroReal(QWidget *parent = nullptr);
    QString textFromValue(double value) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
