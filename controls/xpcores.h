#pragma once
// Colour values as the forms and controls write them: a 32-bit number with
// the red byte lowest and the blue byte highest (hex 0000FF is pure red).
// Values with the high byte FF name a system colour by its index; they are
// resolved against the application's palette when converted.

#include <QColor>
#include <QtGlobal>

using TColor = quint32;

constexpr TColor clSystemColor = 0xFF000000u;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;

constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;

// The colour a value stands for (system colours from the current palette).
QColor CorTColor(TColor cor);

// The value of a colour (red lowest, blue highest).
TColor TColorDeCor(const QColor& cor);

// a × b / c rounded to the nearest integer, halves away from zero; -1 when c
// is 0.
int MulDiv(int a, int b, int c);

// n / d rounded to the nearest integer, halves to the even neighbour (d != 0).
int DivideArredondando(qint64 n, qint64 d);
