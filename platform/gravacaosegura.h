#pragma once
// Every file the program writes is written whole or not at all: the new
// content goes to a temporary file beside the target, every write, the
// flush and the sync are checked, and only then is it renamed over the
// target.  Until the rename the old file stays as it was; a failure or a
// cancel removes the temporary file and leaves the old one untouched.
//
// Failures are told in the user's words: `causa` turns a system error into
// a short Portuguese phrase ("não há espaço no disco", "sem permissão para
// gravar em …", "disco somente leitura") to follow a message's colon.

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QString>

namespace gravacao {

// The cause of a failed write of `caminho` (a file or a folder), in
// Portuguese, without a final full stop.
QString causa(int codigo, const QString& caminho = QString());
// The cause of a failed read of `caminho`.
QString causaLeitura(int codigo, const QString& caminho = QString());
// The same for a Qt file's error, where no system error is known.
QString causa(QFileDevice::FileError erro, const QString& caminho = QString());

// The code `codigo()` gives after `cancela()`.
constexpr int kCancelado = -1;
// The code for a target that is a device or a pipe (never replaced by a file).
constexpr int kNaoRegular = -2;

class ArquivoNovo {
public:
    explicit ArquivoNovo(const QString& destino);
    ~ArquivoNovo(); // not concluded: the temporary file goes, the old file stays
    ArquivoNovo(const ArquivoNovo&) = delete;
    ArquivoNovo& operator=(const ArquivoNovo&) = delete;

    // Creates the temporary file beside the target.
    bool abre();
    // Appends; false once anything has failed (the first failure is kept).
    bool grava(const char* dados, qint64 tamanho);
    bool grava(const QByteArray& dados) { return grava(dados.constData(), dados.size()); }
    // Writes what is pending, syncs, closes and renames over the target.
    bool conclui();
    // Drops the new content: the temporary file goes, the old file stays.
    void cancela();

    bool falhou() const { return codigo_ != 0; }
    int codigo() const { return codigo_; }
    // The failure's cause in Portuguese ("gravação cancelada" after a cancel).
    QString causa() const;
    QString destino() const { return destino_; }
    QString temporario() const { return temporario_; }

private:
    bool descarrega();
    bool falha(int codigo, const QString& onde);
    void removeTemporario();

    QString destino_;
    QString temporario_;
    QString ondeFalhou_;
    QByteArray pendente_;
    int fd_ = -1;
    int codigo_ = 0;
    bool concluido_ = false;
};

// An ArquivoNovo as a device, for writers that take a QIODevice.  A failed
// write sets the device's error string to the cause in Portuguese.
class DispositivoNovo : public QIODevice {
public:
    explicit DispositivoNovo(const QString& destino) : arquivo_(destino) {}
    bool abre();
    bool conclui();
    void cancela() { arquivo_.cancela(); }
    ArquivoNovo& arquivo() { return arquivo_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* dados, qint64 tamanho) override;

private:
    ArquivoNovo arquivo_;
};

// Writes `dados` as the whole new content of `destino`; on failure `erro`
// gets the cause in Portuguese.
bool grava(const QString& destino, const QByteArray& dados, QString* erro = nullptr);

// A name in `pasta` for a copy of a file called `nome` holding `conteudo`:
// `nome` itself when it is free or already holds the same bytes, otherwise
// the first free "base-2.ext", "base-3.ext", … (or one already holding the
// same bytes).  A file of the same name but other content is never reused.
QString nomeParaCopia(const QString& pasta, const QString& nome, const QByteArray& conteudo);

} // namespace gravacao
