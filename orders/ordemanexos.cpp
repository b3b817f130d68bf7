// Documents of an order: scanning one (it waits for the order's save),
// attaching a picture file (stored at once), the list on the attachments
// tab, showing, extracting and deleting them.

#include "ordem.h"

#include "database.h"
#include "datagrid.h"
#include "dataset.h"
#include "dialogs.h"
#include "documentosordem.h"
#include "dorviktwain.h"
#include "gravacaosegura.h"
#include "gravalog.h"
#include "jpeg.h"
#include "rotinas.h"
#include "scannerview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
const QString kAtencao = QStringLiteral("Atenção !!! ");
const QString kSC = QStringLiteral("SC");

// Rows of the documents grid: odd records on a light cream, even ones on
// the menu colour, the selected cell on a light green; black text.
class AnexoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool impar = (index.row() + 1) % 2 == 1;
        const QColor fundo = (option.state & QStyle::State_Selected) ? CorBGR(0xC0DCC0)
            : impar                                                  ? CorBGR(0xF0FBFF)
                                                                     : QApplication::palette().color(QPalette::Window);
        painter->fillRect(option.rect, fundo);
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_Selected;
        opt.palette.setColor(QPalette::Text, Qt::black);
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

} // namespace

void TFrmOrdem::pintaGridAnexo(DataGrid* grid)
{
    grid->setItemDelegate(new AnexoDelegate(grid));
}

void TFrmOrdem::abreDocumentos(int numero)
{
    cdsOrdemDoc_->setParam(QStringLiteral("POrd"), numero);
    cdsOrdemDoc_->open();
}

// ---------------------------------------------------------------- scanning

void TFrmOrdem::descartaDigitalizacao()
{
    for (TFrmScannerView* v : findChildren<TFrmScannerView*>()) {
        if (v->arquivoDigitalizado().isEmpty())
            continue;
        v->defineArquivoDigitalizado(QString()); // closes without asking
        v->close();
    }
    if (Retorno == kSC)
        Retorno.clear();
    DescartaImagemPendente();
}

void TFrmOrdem::BtnScannerClick()
{
    if (tag_ == 0)
        return;
    // a new scan replaces the picture waiting for this order
    descartaDigitalizacao();
    Retorno = kSC;
    TDorvikTwain* twain = dorvikTwain_;
    twain->OnAcquireError = [this](TDorvikTwain*, int, int, const QString& mensagem) {
        Mensagem(QStringLiteral("Não foi possível digitalizar o documento: ") + mensagem, kAtencao, 48, this);
    };
    twain->SetLibraryLoaded(true);
    twain->SetSourceManagerLoaded(true);
    const auto termina = [twain] {
        // nothing was taken: no scan is under way any more
        if (Retorno == kSC && ArqImagem.isEmpty())
            Retorno.clear();
        // the list is read again next time (a scanner may be plugged in meanwhile)
        twain->SetSourceManagerLoaded(false);
    };
    if (!twain->LibraryLoaded() && !twain->LibraryError().isEmpty()) {
        // the scanner helper is missing or did not start: say so, rather
        // than that no scanner is attached
        twain->OnAcquireError(twain, 0, 0, twain->LibraryError());
        termina();
        return;
    }
    if (twain->SourceCount() == 0 && !twain->ListError().isEmpty()) {
        // a driver hung or crashed while the scanners were listed
        twain->OnAcquireError(twain, 0, 0, twain->ListError());
        termina();
        return;
    }
    if (twain->SourceCount() == 0) {
        Mensagem(QStringLiteral("Nenhum scanner foi encontrado.\nVerifique se o scanner está ligado e conectado a este "
                                "computador."),
                 kAtencao, 48, this);
        termina();
        return;
    }
    const int escolhida = twain->SelectSource(this);
    TTwainSource* origem = twain->Source(escolhida);
    if (escolhida < 0 || !origem) {
        termina();
        return;
    }
    origem->SetLoaded(true);
    if (!origem->Loaded()) {
        Mensagem(QStringLiteral("Não foi possível abrir o scanner %1: %2").arg(origem->Descricao(), origem->LastError()),
                 kAtencao, 48, this);
        termina();
        return;
    }
    origem->ShowUI = true;
    origem->ModalUI = true;
    origem->SetEnabled(true); // returns when the scan is over
    origem->SetLoaded(false);
    termina();
}

void TFrmOrdem::DorvikTwainTwainAcquire(TDorvikTwain*, int, const QImage& image, bool& cancel)
{
    cancel = true; // only the first picture of a scan is taken
    // refused before it is written: stored, it could never be shown again
    const QString excesso = ExcessoDocumento(image.size());
    if (!excesso.isEmpty()) {
        Mensagem(QStringLiteral("A imagem digitalizada %1.\nDigitalize novamente com uma resolução menor.").arg(excesso),
                 kAtencao, 48, this);
        return;
    }
    const QString arquivo = NomeArquivoDigitalizado(ordemAtual());
    QString erro;
    if (!jpeg::save(image, arquivo, kQualidadeDigitalizacao, &erro)) {
        Mensagem(QStringLiteral("Não foi possível gravar a imagem digitalizada: ") + erro, kAtencao, 48, this);
        return;
    }
    ArqImagem = arquivo;
    auto* viewer = new TFrmScannerView(this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->mostra(image);
    viewer->defineArquivoDigitalizado(arquivo);
    viewer->show(); // not modal: the order goes on being edited
}

// ---------------------------------------------------------------- attaching a file

void TFrmOrdem::btnAnexarClick()
{
    if ((tipo_ != 2 && tipo_ != 3) || operacao_.isEmpty())
        return;
    QFileDialog opAnexa(this, QStringLiteral("Anexar"), QString(),
                        QStringLiteral("Arquivos de Imagem jpg, jpeg (*.jpg *.jpeg)"));
    opAnexa.setObjectName(QStringLiteral("opAnexa"));
    opAnexa.setOption(QFileDialog::DontUseNativeDialog);
    opAnexa.setAcceptMode(QFileDialog::AcceptOpen);
    opAnexa.setFileMode(QFileDialog::ExistingFile);
    if (dlg::execModal(&opAnexa) != QDialog::Accepted || opAnexa.selectedFiles().isEmpty())
        return;
    const QString arquivo = opAnexa.selectedFiles().constFirst();
    QString erro;
    const QByteArray bytes = LeArquivoImagem(arquivo, &erro);
    if (bytes.isEmpty()) {
        Mensagem(erro, kAtencao, 48, this);
        return;
    }
    const int numero = ordemAtual();
    const QString mostrado = c<QLineEdit>(QStringLiteral("EdOrdem"))->text();
    // stored at once, with its audit row, whatever becomes of the order's own save
    executa([&] {
        Transaction tr(Conexao());
        const int nrdoc = GravaDocumento(Conexao(), tr, numero, bytes);
        GravaLog(QStringLiteral("INC"), QStringLiteral("Anexo"), mostrado + QString::number(nrdoc), &tr);
        tr.commit();
    });
    executa([&] { abreDocumentos(numero); });
}

// ---------------------------------------------------------------- showing, extracting, deleting

bool TFrmOrdem::mostraDocumento(int numero, int nrdoc, const QString& arquivo)
{
    QByteArray bytes;
    if (!executa([&] { bytes = LeDocumento(Conexao(), numero, nrdoc); }))
        return false;
    // Decoded before anything is written: a damaged document leaves no file.
    const QImage imagem = jpeg::decode(bytes);
    if (imagem.isNull()) {
        Mensagem(QStringLiteral("O documento %1 da Ordem %2 não é uma imagem JPEG válida")
                     .arg(StrZero(nrdoc, 8), StrZero(numero, 8)),
                 kAtencao, 48, this);
        return false;
    }
    QString causa;
    if (!gravacao::grava(arquivo, bytes, &causa)) {
        Mensagem(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(QDir::toNativeSeparators(arquivo), causa),
            kAtencao, 48, this);
        return false;
    }
    TFrmScannerView viewer(this);
    viewer.mostra(imagem);
    dlg::execModal(&viewer);
    return true;
}

void TFrmOrdem::btAnexoClick()
{
    const int numero = ordemAtual();
    if (numero == 0 || !executa([&] { abreDocumentos(numero); }))
        return;
    QList<int> documentos;
    for (int r = 1; r <= cdsOrdemDoc_->recordCount(); ++r) {
        cdsOrdemDoc_->moveTo(r);
        documentos << int(cdsOrdemDoc_->field(QStringLiteral("NRDOC")).asInteger());
    }
    if (!documentos.isEmpty())
        cdsOrdemDoc_->first();
    for (int nrdoc : documentos) {
        // the file is only for the viewer: it goes as soon as the viewer closes
        const QString arquivo = NomeArquivoDocumento(PastaTemporariaDocumentos(), numero, nrdoc);
        mostraDocumento(numero, nrdoc, arquivo);
        QFile::remove(arquivo);
    }
}

void TFrmOrdem::btnExtrairAxClick()
{
    if (!cdsOrdemDoc_->isOpen() || cdsOrdemDoc_->isEmpty())
        return;
    const int numero = int(cdsOrdemDoc_->field(QStringLiteral("ORDEM")).asInteger());
    const int nrdoc = int(cdsOrdemDoc_->field(QStringLiteral("NRDOC")).asInteger());
    const QString pasta = PastaExtracao();
    QDir().mkpath(pasta);
    const QString arquivo = NomeArquivoDocumento(pasta, numero, nrdoc);
    if (!mostraDocumento(numero, nrdoc, arquivo))
        return;
    Mensagem(QStringLiteral("Arquivo foi extraído em: ") + QDir::toNativeSeparators(arquivo),
             QStringLiteral("Informação !!! "), 64, this);
}

void TFrmOrdem::btnExcluirAxClick()
{
    if (!cdsOrdemDoc_->isOpen() || cdsOrdemDoc_->isEmpty())
        return;
    const int numero = int(cdsOrdemDoc_->field(QStringLiteral("ORDEM")).asInteger());
    executa([&] {
        if (!cdsOrdemDoc_->remove())
            return; // the confirmation was refused
        try {
            // the document and its audit row go together
            RepeteSeConflito([&] {
                Transaction tr(Conexao());
                cdsOrdemDoc_->applyUpdates(tr);
                GravaLog(QStringLiteral("EXC"), QStringLiteral("Anexo"), StrZero(numero, 8), &tr);
                tr.commit();
            });
        } catch (const DbError&) {
            cdsOrdemDoc_->cancelUpdates();
            abreDocumentos(numero);
            throw;
        }
        abreDocumentos(numero);
    });
}

void TFrmOrdem::btnPesqAxClick()
{
    BtnPesquisaClick();
    Parametro.clear();
    defineOperacao(QString());
}
