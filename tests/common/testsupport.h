#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class Connection;
class DataGrid;
class QLineEdit;
class Transaction;
class QScrollBar;

namespace testsupport {

// The rows a grid shows on screen, whole or in part, from its top row.
int rowsInView(const DataGrid& grid);

// The scroll bar dragged to `posicao` and let go.
void arrasta(QScrollBar* barra, int posicao);

// A step of a search form driven as a user does: a title clicked, a search
// kind chosen, keys typed and one erased.
struct PassoBusca {
    int titulo;         // a title clicked first (-1: none)
    int tipo;           // the search kind chosen first (-1: the same)
    const char* teclas; // typed key by key
    bool apaga = false; // one key erased after them
};

// Types `teclas` into `edit` key by key as a user does (then erases one key
// when `apaga`), calling `confere` after each key.
void digitaTeclaATecla(QLineEdit* edit, const QString& teclas, bool apaga, const std::function<void()>& confere);

// A scratch folder removed when the object dies.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return dir_->path(); }
    QString file(const QString& name) const { return dir_->filePath(name); }
private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Copies the template database (schema plus first rows) into `dir` and
// returns the new file's path.  Each test gets its own file.
QString freshDatabase(const ScratchDir& dir, const QString& name = QStringLiteral("test.fdb"));

// A Firebird database of another program (one table, NOTAS, with a row),
// made in `dir` as `name`; its path.
QString foreignDatabase(const ScratchDir& dir, const QString& name = QStringLiteral("outro.fdb"));

// Path of a file of the source tree, e.g. sourcePath("db/schema.sql").
QString sourcePath(const QString& relative);

// A JPEG of a few hundred bytes whose frame header declares `largura` by
// `altura` pixels: a 16 by 16 picture with its header changed, so its data
// runs out at once.
QByteArray jpegDeclarando(int largura, int altura);

// A file's bytes, or "<não existe>" when it cannot be read; and a file
// written whole (a failure fails the test).
QByteArray conteudo(const QString& caminho);
void gravaArquivo(const QString& caminho, const QByteArray& bytes);

// Files no reader may read, made in `dir` as `nome` with a suffix: a link
// to /dev/zero, then (where the file system makes them) a pipe without a
// writer, which an ordinary open would wait on forever.
QStringList arquivosNaoRegulares(const ScratchDir& dir, const QString& nome);

// A small file system of the test's own (tmpfs of `kb` kilobytes mounted on
// `pasta`, which needs the right to mount; `motivo` says why not otherwise),
// unmounted when it goes.  enche() fills it to the last byte with one file;
// esvazia() removes that file; somenteLeitura() mounts it read-only.
class DiscoPequeno {
public:
    DiscoPequeno(const QString& pasta, int kb = 512);
    ~DiscoPequeno();
    DiscoPequeno(const DiscoPequeno&) = delete;
    DiscoPequeno& operator=(const DiscoPequeno&) = delete;
    bool montado() const { return montado_; }
    QString motivo() const { return motivo_; }
    QString pasta() const { return pasta_; }
    void enche();
    void esvazia();
    bool somenteLeitura(bool sim);
    // The files there (hidden ones too), the filling file left out.
    QStringList arquivos() const;

private:
    QString pasta_;
    QString motivo_;
    bool montado_ = false;
};

// Another workstation in the middle of a save: on a connection of its own
// to `banco`, runs `grava` (or the statements `comandos`) in one transaction
// and holds it open, so that its rows stay locked, until `ms` milliseconds
// later it commits.  The constructor returns once the writing ran; the
// destructor waits for the commit.
class OutraEstacaoGravando {
public:
    OutraEstacaoGravando(const QString& banco, std::function<void(Connection&, Transaction&)> grava, int ms = 400);
    OutraEstacaoGravando(const QString& banco, const QStringList& comandos, int ms = 400);
    ~OutraEstacaoGravando();
    OutraEstacaoGravando(const OutraEstacaoGravando&) = delete;
    OutraEstacaoGravando& operator=(const OutraEstacaoGravando&) = delete;
    // Waits for the commit; false when a command or the commit failed.
    bool termina();

private:
    std::thread estacao_;
    std::atomic<int> estado_{0}; // 0 running, 1 commands ran, -1 failed
    bool gravou_ = false;
};

} // namespace testsupport
