#pragma once
// Output back ends of the print run: a port or file, a RAW spooler job, and
// the graphic printer.  Failures are reported through the given function
// with the component's message texts.

#include "pagerenderer.h"
#include "tptypes.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>

namespace textprint {

using ErrorReporter = std::function<void(const QString&)>;

// Bytes of the text models.
class ByteOutput {
public:
    virtual ~ByteOutput() = default;
    // Opens the output and writes the job header; false when it failed
    // (the failure has been reported).
    virtual bool open(const QByteArray& header) = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // Writes the trailer and closes; false on a reported failure.
    virtual bool close(const QByteArray& trailer) = 0;
    // Drops the output without the trailer (the job was aborted).
    virtual void abort() = 0;
    // Line end of this output: CR LF for a port, LF CR for the spooler.
    virtual QByteArray lineEnd() const = 0;
};

// The message for a port or file that could not be opened or written
// (`code`: an errno value or rawprint::PortFile::kNotADevice).  A missing
// port names the ways to a spooler queue that the user has at hand: the
// preview's "Configuração" (`fromPreview`) and the settings file.
QString portErrorMessage(const QString& port, const QString& device, int code, bool fromPreview = true,
                         const QString& cause = QString());

// A port (LPTn, COMn, PRN) or a file.  lineEnd is CR LF, or LF CR when the file
// stands in for the spooler.
std::unique_ptr<ByteOutput> makePortOutput(const QString& port, QByteArray lineEnd, ErrorReporter report);
// A RAW job on a spooler queue.  Its close follows the job until it printed,
// failed or waits in a stopped queue (reported with the queue's reason),
// asking `keepWaiting` (optional) between two looks.
std::unique_ptr<ByteOutput> makeSpoolOutput(const QString& printer, const QString& title, ErrorReporter report,
                                            std::function<bool()> keepWaiting = {});

// The graphic model: each page drawn on the printer.
class GraphicOutput {
public:
    // `acento` as the job asks: SemAcento draws the texts without accents,
    // as every other model prints them.  `keepWaiting` (optional) is asked
    // between two looks while close() follows the job, as for the spooler
    // output.
    GraphicOutput(const QString& printer, const QString& title, QPageLayout::Orientation orientation,
                  ErrorReporter report, TAcento acento = TAcento::Transliterate,
                  std::function<bool()> keepWaiting = {});
    ~GraphicOutput();
    bool open();
    // Draws a page (starting a new sheet unless it is the first one).
    void drawPage(const RecordBuffer& buffer, int page, const PageLook& look);
    // Ends the document; false (reported) when the spooler did not take it,
    // or it failed or waits in a stopped queue.  A wait ended by
    // `keepWaiting` is no failure: the job is the spooler's.
    bool close();
    void abort();

    // Where a page of `look` lands on the printer, in device pixels.
    struct Placement {
        int marginX, marginY, width, height;
    };
    Placement placement(const PageLook& look) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Sends the graphic model's output to a PDF file in place of a printer
// (empty: back to the printer).
void setGraphicOutputFile(const QString& pdfPath);
QString graphicOutputFile();

} // namespace textprint
