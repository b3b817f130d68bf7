/*
 * Builds the acquisition component on scanner::Biblioteca and scanner::Dispositivo. TDorvikTwain
 * moves through library, source manager and a lazily built list of TTwainSource objects that it
 * owns and deletes. Each source opens its device in SetLoaded and, when enabled, shows its dialog
 * or calls Transfere directly. Transfere reads pages in a loop until the feeder is empty, someone
 * cancels or a read fails, then ends the batch and disables the source.
 */
#include "dorviktwain.h"

#include "dispositivo.h"
#include "origemscanner.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace {

// Device name of the source chosen last in this run (the default source).
QString& ultimaOrigem()
{
    // A function-local static shared by every TDorvikTwain in the process, so DefaultSourceIndex
    // finds the last choice after the list is rebuilt.
    static QString nome;
    return nome;
}

// Runs a slow call of the scanner library (starting it, asking every driver
// for its scanners, opening one) with the busy cursor meanwhile: the call
// waits for the scanner helper with the windows still painting, and the
// user sees the program is working.
void esperaBiblioteca(const std::function<void()>& fn)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out of fn, including an exception, so each set is
    // paired with a restore.
    struct Restaura {
        ~Restaura() { QApplication::restoreOverrideCursor(); }
    } restaura;
    fn();
}

} // namespace

// ---------------------------------------------------------------- source

TTwainSource::TTwainSource(TDorvikTwain* owner, int index, const QString& deviceName)
    : owner_(owner), index_(index), deviceName_(deviceName)
{
}

TTwainSource::~TTwainSource()
{
    SetLoaded(false);
}

QString TTwainSource::Descricao() const
{
    // Example: with Manufacturer and ProductName both empty, device test:0 shows as "test:0
    // (test:0)".
    QString t = (Manufacturer + QLatin1Char(' ') + ProductName).trimmed();
    if (t.isEmpty())
        t = deviceName_;
    return t + QStringLiteral(" (") + deviceName_ + QLatin1Char(')');
}

void TTwainSource::SetLoaded(bool on)
{
    if (on == Loaded())
        return;
    if (on) {
        lastError_.clear();
        std::unique_ptr<scanner::Dispositivo> d;
        QString erro;
        esperaBiblioteca([&] { d = scanner::Dispositivo::abre(deviceName_, &erro); });
        // On failure dispositivo_ stays null, so Loaded() stays false and the reason is in
        // LastError().
        if (!d) {
            lastError_ = erro;
            return;
        }
        dispositivo_ = std::move(d);
        // opened_ rises only after a successful open and falls only in the close branch, which
        // runs only from the loaded state.
        ++owner_->opened_;
    } else {
        SetEnabled(false);
        dispositivo_.reset();
        --owner_->opened_;
    }
}

void TTwainSource::SetEnabled(bool on)
{
    if (!on) {
        // OnSourceDisable fires only for a source that was enabled and loaded, so the second
        // SetEnabled(false), after Transfere and again after the dialog, fires nothing.
        const bool estava = enabled_ && Loaded();
        enabled_ = false;
        if (estava && owner_->OnSourceDisable)
            owner_->OnSourceDisable(owner_, index_);
        return;
    }
    if (!Loaded() || enabled_)
        return;
    enabled_ = true;
    if (!ShowUI) {
        owner_->Transfere(this);
        return;
    }
    // the scanner's dialog stands over the window that owns the component
    TFrmOrigemScanner dialogo(this, qobject_cast<QWidget*>(owner_->parent()));
    dialogo.setModal(ModalUI);
    dialogo.Executa();
    // Executa returns when the dialog closes; the source is disabled here as well, for the case
    // where no transfer ran.
    SetEnabled(false);
}

// ---------------------------------------------------------------- component

TDorvikTwain::TDorvikTwain(QObject* parent) : QObject(parent)
{
    Info.MajorVersion = 2;
    Info.MinorVersion = 0;
    Info.VersionInfo = QStringLiteral("2.0");
    Info.Manufacturer = QStringLiteral("Ordem de Serviço");
    Info.ProductFamily = QStringLiteral("Ordem de Serviço");
    Info.ProductName = QStringLiteral("Ordem de Serviço");
    // Queued to itself: progress reported from inside le() reaches OnAcquireProgress through the
    // event loop, after the helper's data-line callback has returned.
    connect(this, &TDorvikTwain::progresso, this,
            [this](int index, int atual, int total) {
                if (OnAcquireProgress)
                    OnAcquireProgress(this, index, atual, total);
            },
            Qt::QueuedConnection);
}

TDorvikTwain::~TDorvikTwain()
{
    SetLibraryLoaded(false);
}

void TDorvikTwain::SetLibraryLoaded(bool on)
{
    if (on == libraryLoaded_)
        return;
    if (on) {
        // some drivers look for their scanners already while starting
        libraryError_.clear();
        esperaBiblioteca([this] { biblioteca_ = scanner::Biblioteca::inicia(&libraryError_); });
        libraryLoaded_ = biblioteca_ != nullptr;
        return;
    }
    // The source manager is closed while libraryLoaded_ is still true, because
    // SetSourceManagerLoaded does nothing otherwise.
    SetSourceManagerLoaded(false);
    biblioteca_.reset();
    libraryLoaded_ = false;
}

void TDorvikTwain::SetSourceManagerLoaded(bool on)
{
    if (!libraryLoaded_ || on == sourceManagerLoaded_)
        return;
    if (!on)
        fechaSources();
    sourceManagerLoaded_ = on;
}

void TDorvikTwain::fechaSources()
{
    qDeleteAll(sources_);
    sources_.clear();
    sourcesListed_ = false;
}

void TDorvikTwain::listaSources()
{
    // Old sources are deleted first so that indices restart at 0 and match positions in sources_.
    // A failed listing leaves an empty list with sourcesListed_ set, and it is not retried until
    // the source manager is closed and reopened.
    fechaSources();
    QList<scanner::InfoDispositivo> lista;
    listError_.clear();
    esperaBiblioteca([&] { lista = biblioteca_->listaDispositivos(&listError_); });
    for (const scanner::InfoDispositivo& i : lista) {
        auto* s = new TTwainSource(this, int(sources_.size()), i.nome);
        s->Manufacturer = i.fabricante;
        s->ProductFamily = i.tipo;
        s->ProductName = i.modelo;
        s->VersionInfo = i.nome;
        sources_.append(s);
    }
    sourcesListed_ = true;
}

int TDorvikTwain::SourceCount()
{
    if (!libraryLoaded_ || !sourceManagerLoaded_)
        return 0;
    if (!sourcesListed_)
        listaSources();
    return int(sources_.size());
}

TTwainSource* TDorvikTwain::Source(int index)
{
    const int n = SourceCount();
    if (index == -1 && n > 0)
        index = DefaultSourceIndex();
    // Example: with 3 sources, Source(-1) gives the default, Source(2) the third, and Source(3) or
    // Source(-2) null.
    return index >= 0 && index < n ? sources_[index] : nullptr;
}

int TDorvikTwain::DefaultSourceIndex()
{
    // Falls back to 0 when there are no sources or the last choice is no longer listed.
    if (SourceCount() == 0)
        return 0;
    for (TTwainSource* s : sources_)
        if (s->DeviceName() == ultimaOrigem())
            return s->Index();
    return 0;
}

int TDorvikTwain::SelectSource(QWidget* parent)
{
    if (!libraryLoaded_ || !sourceManagerLoaded_ || selecting_)
        return -1;
    if (SourceCount() == 0)
        return -1;
    selecting_ = true;
    QStringList nomes;
    for (TTwainSource* s : sources_)
        nomes << s->Descricao();
    TFrmSelecionaOrigem dialogo(nomes, DefaultSourceIndex(), parent);
    const int escolhida = dialogo.Executa();
    selecting_ = false;
    if (escolhida < 0 || escolhida >= sources_.size())
        return -1;
    // Stored by device name rather than index, so the choice survives a relisting in a different
    // order.
    ultimaOrigem() = sources_[escolhida]->DeviceName();
    return escolhida;
}

void TDorvikTwain::Transfere(TTwainSource* source)
{
    if (!source || !source->Loaded() || !source->Enabled() || transferindo_)
        return;
    // transferindo_ blocks a nested Transfere while le() handles input, and tells
    // CancelaTransferencia that a transfer is running.
    transferindo_ = true;
    scanner::Dispositivo* d = source->Dispositivo();
    const int index = source->Index();
    const auto cancelada = [this, index] {
        if (OnAcquireCancel)
            OnAcquireCancel(this, index);
    };
    for (int imagens = 0;; ++imagens) {
        // waits with the windows going: the dialog's cancel button works
        const scanner::Leitura leitura = d->le([this, index](int linhas, int total) {
            // Example: 100 lines read of 1000 report current 99 and total 999; an unknown total
            // (-1) reports -2.
            emit progresso(index, linhas - 1, total < 0 ? -2 : total - 1);
        });
        // a page that came as Cancel was pressed is not handed over
        if (leitura.resultado == scanner::Resultado::Cancelado || d->cancelado()) {
            cancelada();
            break;
        }
        // An empty feeder on the first page is an error reported through OnAcquireError; after at
        // least one page it ends the batch quietly.
        if (leitura.resultado == scanner::Resultado::SemDocumentos && imagens > 0)
            break; // the feeder is empty: the batch is over
        if (leitura.resultado != scanner::Resultado::Ok) {
            if (OnAcquireError)
                OnAcquireError(this, index, leitura.codigo, leitura.mensagem);
            break;
        }
        bool cancel = false;
        if (OnTwainAcquire)
            OnTwainAcquire(this, index, leitura.imagem, cancel);
        if (cancel)
            break;
        // a flatbed has one picture; a feeder goes on until it is empty,
        // unless Cancel was pressed meanwhile (the pages taken stay taken)
        const bool outraPagina = !d->cancelado() && d->alimentador();
        if (d->cancelado()) {
            cancelada();
            break;
        }
        if (!outraPagina)
            break;
    }
    // termina() clears the device's cancel before the source is disabled, so the next enable
    // starts a clean batch.
    d->termina();
    transferindo_ = false;
    source->SetEnabled(false);
}

void TDorvikTwain::CancelaTransferencia(TTwainSource* source)
{
    // Acts only during a transfer, so a cancel pressed outside one does not carry over into the
    // next batch.
    if (transferindo_ && source && source->Dispositivo())
        source->Dispositivo()->cancela();
}
