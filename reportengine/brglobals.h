#pragma once
// Shared definitions of the report engine: rounding, the screen resolution,
// measurement units, paper sizes and output bins, the engine's exception.

#include <QString>
#include <stdexcept>

class QPaintDevice;

// Rounds to the nearest integer, halves going to the even neighbour.
// Every conversion of report geometry uses it.
int brRound(double x);

// Integer division rounding toward zero (the classic `div`).
inline int brDiv(int a, int b) { return b == 0 ? 0 : a / b; }

// The largest n in [0, count] with fits(n), fits being true up to some n and
// false beyond it (fits(0) is taken as true): how many characters of a text
// fit, found with few measurements.
template <class Fits> int brLongestFitting(int count, Fits fits)
{
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Pixels per inch of the screen, used for the preview pages and for text
// measurement.  Tests pin it (setScreenPixelsPerInch(96)); 0 unpins.
int screenPixelsPerInch();
void setScreenPixelsPerInch(int ppi);

// A paint device with the screen's resolution on which text is measured
// for layout; follows the pinned resolution.
QPaintDevice* measuringDevice();

// The report engine's exception.
class EBRError : public std::runtime_error {
public:
    explicit EBRError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

enum class TBRUnit { MM, Inches, Pixels, Characters, Native };

// MM, or Inches when the system's locale measures in U.S. units; read once.
TBRUnit defaultUnit();

enum class TBRPaperSize {
    Default, Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4, A4Small, A5, B4, B5,
    Folio, Quarto, qr10X14, qr11X17, Note, Env9, Env10, Env11, Env12, Env14, CSheet, DSheet, ESheet, Custom
};
constexpr int kPaperSizeCount = 28;

struct TBRPaperInfo {
    const char* name;
    int code;      // the classic printer paper code
    double width;  // millimetres, portrait; 0 for Default and Custom
    double length;
};
const TBRPaperInfo& paperInfo(TBRPaperSize size);
int paperCode(TBRPaperSize size);

enum class TBRBin {
    First, Upper, Lower, Middle, Manual, Envelope, EnvManual, Auto, Tractor, SmallFormat, LargeFormat,
    LargeCapacity, Cassette, Last
};
int binCode(TBRBin bin);

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TPrinterOrientation { poPortrait, poLandscape };
