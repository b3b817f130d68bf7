/*
 * Implements the shared helpers declared in brglobals.h. These are half-to-even rounding, a screen
 * resolution that tests can pin, and a cached 1×1 image whose dots per metre follow that
 * resolution for text measurement. The file also provides a default unit taken once from the
 * locale, and tables that map paper sizes and output bins to their printer codes.
 */
#include "brglobals.h"

#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QScreen>
#include <cmath>
#include <memory>

int brRound(double x)
{
    double f = std::floor(x);
    double d = x - f;
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0))
        f += 1.0;
    return int(f);
}

namespace {
int g_pinnedPpi = 0;
std::unique_ptr<QImage> g_measure;
int g_measurePpi = 0;
} // namespace

// A pinned value wins. Otherwise the primary screen's logical vertical resolution is used, and 96
// when there is no GUI application or no screen.
int screenPixelsPerInch()
{
    if (g_pinnedPpi > 0)
        return g_pinnedPpi;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = app->primaryScreen())
            return brRound(s->logicalDotsPerInchY());
    return 96;
}

void setScreenPixelsPerInch(int ppi) { g_pinnedPpi = ppi > 0 ? ppi : 0; }

// The image is replaced whenever the resolution changes, which destroys the previous one, so a
// pointer returned earlier must not be kept across a change of the pinned resolution. For 96 ppi,
// 96 / 0.0254 ≈ 3779.53 rounds to 3780 dots per metre.
QPaintDevice* measuringDevice()
{
    int ppi = screenPixelsPerInch();
    if (!g_measure || g_measurePpi != ppi) {
        g_measure = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
        int dpm = brRound(ppi / 0.0254);
        g_measure->setDotsPerMeterX(dpm);
        g_measure->setDotsPerMeterY(dpm);
        g_measurePpi = ppi;
    }
    return g_measure.get();
}

TBRUnit defaultUnit()
{
    static const TBRUnit unit = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                                    ? TBRUnit::Inches
                                    : TBRUnit::MM;
    return unit;
}

namespace {
// Indexed by the TBRPaperSize value, so the entries must stay in the enum's order, and their
// number must equal kPaperSizeCount.
const TBRPaperInfo kPapers[kPaperSizeCount] = {
    {"Default", 0, 0, 0},          {"Letter", 1, 215.9, 279.4},   {"LetterSmall", 2, 215.9, 279.4},
    {"Tabloid", 3, 279.4, 431.8},  {"Ledger", 4, 431.8, 279.4},   {"Legal", 5, 215.9, 355.6},
    {"Statement", 6, 139.7, 215.9}, {"Executive", 7, 190.5, 254.0}, {"A3", 8, 297, 420},
    {"A4", 9, 210, 297},           {"A4Small", 10, 210, 297},     {"A5", 11, 148, 210},
    {"B4", 12, 250, 354},          {"B5", 13, 182, 257},          {"Folio", 14, 215.9, 330.2},
    {"Quarto", 15, 215, 275},      {"qr10X14", 16, 254.0, 355.6}, {"qr11X17", 17, 279.4, 431.8},
    {"Note", 18, 215.9, 279.0},    {"Env9", 19, 98.43, 225.4},    {"Env10", 20, 104.8, 241.3},
    {"Env11", 21, 114.3, 263.5},   {"Env12", 22, 101.6, 279.4},   {"Env14", 23, 127.0, 292.1},
    {"CSheet", 24, 100, 100},      {"DSheet", 25, 100, 100},      {"ESheet", 26, 100, 100},
    {"Custom", 256, 0, 0},
};
// One code per TBRBin value, in the enum's declaration order.
const int kBinCodes[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};
} // namespace

// Out-of-range values fall back to the Default entry instead of reading outside the table.
const TBRPaperInfo& paperInfo(TBRPaperSize size)
{
    int i = int(size);
    if (i < 0 || i >= kPaperSizeCount)
        i = 0;
    return kPapers[i];
}

int paperCode(TBRPaperSize size) { return paperInfo(size).code; }

int binCode(TBRBin bin) { return kBinCodes[int(bin)]; }
