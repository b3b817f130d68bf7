#pragma once
#include <QWidget>

// Borderless window shown while the program starts.
class TFrmSplash : public QWidget {
public:
    explicit TFrmSplash(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
