#pragma once
// Scanner acquisition component.  It starts the scanner library, lists the
// scanners ("sources") attached to this computer, lets the user pick one,
// and hands each scanned picture to the program through OnTwainAcquire.
//
// States, each needing the one before: library loaded -> source manager
// open -> sources listed -> a source opened (Loaded) -> enabled (scanning).
// Setting a property in the wrong state does nothing; nothing here throws.
//
// Enabling a source shows its own dialog (ShowUI) where the user chooses
// mode and resolution and starts the scan; the call returns when the source
// is disabled again (scan finished, cancelled or failed).  The scanner
// library runs in a helper process (os_scanhelper): meanwhile the windows
// keep painting and the user can cancel the scan; a scanner that stops
// answering is reported ("O scanner não respondeu") and its helper killed,
// so no call here waits forever.  Every event is fired on the GUI thread.

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TDorvikTwain;

namespace scanner {
class Biblioteca;
class Dispositivo;
}

// Who is who: the program's identity (TDorvikTwain::Info) and each source's.
class TTwainIdentity {
public:
    int MajorVersion = 1;
    int MinorVersion = 0;
    QString VersionInfo = QStringLiteral("Application name");
    QString Manufacturer = QStringLiteral("Application manufacturer");
    QString ProductFamily = QStringLiteral("App product family");
    QString ProductName = QStringLiteral("App product name");
};

class TTwainSource : public TTwainIdentity {
public:
    TTwainSource(TDorvikTwain* owner, int index, const QString& deviceName);
    ~TTwainSource();

    int Index() const { return index_; }
    // The scanner library's name of the device ("test:0").
    const QString& DeviceName() const { return deviceName_; }
    // Text shown in the source list.
    QString Descricao() const;
    TDorvikTwain* Owner() const { return owner_; }

    bool ShowUI = true;
    bool ModalUI = true;

    bool Loaded() const { return dispositivo_ != nullptr; }
    // true opens the device, false closes it (disabling it first).
    void SetLoaded(bool on);
    bool Enabled() const { return enabled_; }
    // true: only for a loaded source; shows its dialog (or scans at once
    // without ShowUI) and returns when the source is disabled again.
    // false: disables it (OnSourceDisable when it was enabled).
    void SetEnabled(bool on);
    // Why the last open failed.
    const QString& LastError() const { return lastError_; }

    // The opened device (options, reading); null when not loaded.
    scanner::Dispositivo* Dispositivo() const { return dispositivo_.get(); }

private:
    friend class TDorvikTwain;
    TDorvikTwain* owner_;
    int index_;
    QString deviceName_;
    bool enabled_ = false;
    QString lastError_;
    std::unique_ptr<scanner::Dispositivo> dispositivo_;
};

class TDorvikTwain : public QObject {
    Q_OBJECT
public:
    explicit TDorvikTwain(QObject* parent = nullptr);
    ~TDorvikTwain() override;

    TTwainIdentity Info;

    bool LibraryLoaded() const { return libraryLoaded_; }
    // true starts the scanner library, false ends it (closing the source
    // manager first).
    void SetLibraryLoaded(bool on);
    // Why the library could not be started ("" when it was, or was not asked).
    const QString& LibraryError() const { return libraryError_; }
    bool SourceManagerLoaded() const { return sourceManagerLoaded_; }
    // Only while the library is loaded; false forgets the listed sources.
    void SetSourceManagerLoaded(bool on);

    // 0 unless library and source manager are loaded; lists the sources on
    // first use (asking every scanner driver may take a few seconds).
    int SourceCount();
    // Why the last listing failed ("" when it did not): a driver that hung
    // or crashed while the scanners were listed, rather than no scanner.
    const QString& ListError() const { return listError_; }
    // The source at `index`; -1 gives the default source; anything else null.
    TTwainSource* Source(int index);
    // Index of the last source chosen in this program run, else 0.
    int DefaultSourceIndex();
    // The selection dialog; the chosen source's index or -1 (cancelled, no
    // source, or a dialog already showing).
    int SelectSource(QWidget* parent = nullptr);
    int OpenedSources() const { return opened_; }

    // Transfers pictures from an enabled source until it has no more, a
    // handler sets Cancel, the user cancels or the scan fails; then the
    // source is disabled.  Called by the source's dialog (or by SetEnabled
    // without ShowUI).
    void Transfere(TTwainSource* source);
    // Stops a running transfer (from the dialog's cancel button).  Pictures
    // already handed to OnTwainAcquire stay with the program; one that was
    // still on its way (even if the scanner finished it in the same moment)
    // is dropped, no further page of a feeder is scanned, and the transfer
    // ends with OnAcquireCancel.
    void CancelaTransferencia(TTwainSource* source);
    bool Transferindo() const { return transferindo_; }

    // ---- events (Sender, source index ...)
    std::function<void(TDorvikTwain* sender, int index)> OnSourceDisable;
    // The user cancelled: the source's dialog was closed or a scan stopped.
    std::function<void(TDorvikTwain* sender, int index)> OnAcquireCancel;
    // A picture arrived; set Cancel to take no more of this batch.
    std::function<void(TDorvikTwain* sender, int index, const QImage& image, bool& cancel)> OnTwainAcquire;
    // A scan failed: the library's status code and its text.
    std::function<void(TDorvikTwain* sender, int index, int errorCode, const QString& message)> OnAcquireError;
    // Lines read so far (Current = lines - 1) and expected (Total = lines - 1, -2 when unknown).
    std::function<void(TDorvikTwain* sender, int index, int current, int total)> OnAcquireProgress;

signals:
    void progresso(int index, int atual, int total);

private:
    void listaSources();
    void fechaSources();

    std::unique_ptr<scanner::Biblioteca> biblioteca_;
    bool libraryLoaded_ = false;
    QString libraryError_;
    QString listError_;
    bool sourceManagerLoaded_ = false;
    bool sourcesListed_ = false;
    bool selecting_ = false;
    bool transferindo_ = false;
    int opened_ = 0;
    QList<TTwainSource*> sources_;

    friend class TTwainSource;
};
