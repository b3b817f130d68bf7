#pragma once
// Routines of the owner-drawn menu: the column gradient of a highlighted
// item and the removal of accelerator marks from captions.

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

// Fills `r` column by column from `de` (left) to `para`: column x gets, per
// channel, de + (para − de) × (x − left) div width, cut to a byte.
void PintaGradiente(QPainter& canvas, const QRect& r, const QColor& de, const QColor& para);

// `resultado` := `texto` without any `caractere`; `posicao` := index of the
// first one (0-based), or -1 when there is none.
void TiraAcelerador(const QString& texto, QChar caractere, int& posicao, QString& resultado);
