#pragma once
// Documents of an order (ORDEM_DOC): JPEG pictures numbered 1, 2, 3 ...
// within the order, each with the day, time and user of its storing.
//
// Files: a scanned picture waits in the program's temporary folder as
// "OS " + the order number (8 digits) + ".jpeg" until the order is saved;
// a document shown on screen is written there as "OS" + order number +
// document number + ".jpg" and removed after viewing; an extracted
// document gets that same name in the documents folder.  The temporary
// folder belongs to this program run and goes with it.

#include <QByteArray>
#include <QSize>
#include <QString>

class Connection;
class Transaction;

// Quality (1 to 100) of the JPEG written for a scanned picture.
constexpr int kQualidadeDigitalizacao = 10;

// Empty when a picture of `tamanho` (an invalid size: unknown) can be
// decoded again once stored; else what is wrong with it, to follow "O
// arquivo x " or "A imagem digitalizada ": "tem 10.000 x 8.001 pixels, mais
// do que ...".
QString ExcessoDocumento(const QSize& tamanho);

// Stores `jpeg` as the next document of order `ordem` inside `tr`: its
// number is the order's highest NRDOC + 1, read in the same transaction.
// Returns the number.  Throws DbError, also (storing nothing) for a JPEG
// whose header declares a picture larger than the decoder accepts.
int GravaDocumento(Connection& conn, Transaction& tr, int ordem, const QByteArray& jpeg);

// The bytes of one document (empty when there is no such document).
QByteArray LeDocumento(Connection& conn, int ordem, int nrdoc);

// The bytes of a picture file to be stored; empty, with the reason in
// `erro`, when the file cannot be read, is not a JPEG picture or is one
// larger than the decoder accepts (told from its header).
QByteArray LeArquivoImagem(const QString& arquivo, QString* erro);

// This run's temporary folder (created on first use).
QString PastaTemporariaDocumentos();
// Folder of extracted documents: the settings file's document folder, else
// the user's documents folder.
QString PastaExtracao();
// "OS 00000123.jpeg" in the temporary folder.
QString NomeArquivoDigitalizado(int ordem);
// `pasta` + "/OS00000123" + `nrdoc` + ".jpg".
QString NomeArquivoDocumento(const QString& pasta, int ordem, int nrdoc);

// The picture waiting in ArqImagem is given up: the global is cleared and,
// when it is a scanned file of this run, the file is removed.
// Also used once the picture has been stored with its order.
void DescartaImagemPendente();
