#pragma once
// What the program and its scanner helper (os_scanhelper) share: the kinds
// of result, the lines they exchange and the file a scanned picture travels
// in.
//
// The helper is a separate process that alone loads the scanner library.
// It reads commands from its standard input and answers on its standard
// output, one line each; a line's fields are separated by tabs.  A command
// is answered by any number of data lines and then one final line, "OK"
// (with fields of its own) or "ERRO" code, message.  On start the helper
// starts the scanner library and writes "OK" or "ERRO".
//
//   LISTA                 DISPOSITIVO name vendor model type ...; OK
//   ABRE name             OK
//   OPCOES                MODOS ..., MODO m, RESOLUCOES ..., RESOLUCAO n,
//                         ORIGENS ..., ORIGEM o; OK
//   OPCAO name            OK value
//   DEFINE name value     OK
//   ALIMENTADOR           OK 1|0
//   DIGITALIZA file       PROGRESSO lines total ...; OK (the picture is in file)
//   CANCELA               (not answered: the running DIGITALIZA ends with ERRO)
//   TERMINA               (not answered: ends the batch of pages)
//   SAI                   (not answered: the helper ends; so does end of input)
//
// Values carry their type: "b:1", "i:150", "d:2.5", "s:Color", "" for none.

#include "gravacaosegura.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace scanner {

struct InfoDispositivo {
    QString nome;       // the library's device name ("test:0", "genesys:libusb:001:004")
    QString fabricante; // vendor
    QString modelo;     // model
    QString tipo;       // "flatbed scanner", "virtual device" ...
};

enum class Resultado { Ok, Cancelado, SemDocumentos, Erro };

// Status codes of the scanner library that the program tells apart.
enum Codigo {
    kCodigoOk = 0,
    kCodigoNaoSuportado = 1,
    kCodigoCancelado = 2,
    kCodigoSemDocumentos = 7,
    kCodigoFalhaComunicacao = 9,
};

inline Resultado resultadoDoCodigo(int codigo)
{
    return codigo == kCodigoOk               ? Resultado::Ok
        : codigo == kCodigoCancelado         ? Resultado::Cancelado
        : codigo == kCodigoSemDocumentos     ? Resultado::SemDocumentos
                                             : Resultado::Erro;
}

struct Leitura {
    Resultado resultado = Resultado::Erro;
    int codigo = 0;      // the library's status code
    QString mensagem;    // its text
    QImage imagem;       // Grayscale8 or RGB888, with the scan's resolution
};

// Options of a device that the acquisition dialog offers.
struct Opcoes {
    QStringList modos;       // "Color", "Gray", "Lineart" ... (empty: no choice)
    QString modo;
    QList<int> resolucoes;   // dots per inch offered (empty: no choice)
    int resolucao = 0;
    QStringList origens;     // "Flatbed", "Automatic Document Feeder" ... (empty: no choice)
    QString origem;
};

namespace protocolo {

// One line with its line break; tabs, line breaks and backslashes inside a
// field are escaped.
inline QByteArray linha(const QStringList& campos)
{
    QByteArray r;
    for (qsizetype i = 0; i < campos.size(); ++i) {
        if (i > 0)
            r += '\t';
        for (char c : campos[i].toUtf8()) {
            switch (c) {
            case '\\': r += "\\\\"; break;
            case '\t': r += "\\t"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            default: r += c;
            }
        }
    }
    r += '\n';
    return r;
}

// The fields of a line (its line break, if any, is dropped).
inline QStringList campos(QByteArray linha)
{
    while (linha.endsWith('\n') || linha.endsWith('\r'))
        linha.chop(1);
    QStringList r;
    QByteArray atual;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        const char c = linha[i];
        if (c == '\t') {
            r << QString::fromUtf8(atual);
            atual.clear();
        } else if (c == '\\' && i + 1 < linha.size()) {
            const char n = linha[++i];
            atual += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            atual += c;
        }
    }
    r << QString::fromUtf8(atual);
    return r;
}

inline QString codificaValor(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return QStringLiteral("b:") + (v.toBool() ? QLatin1Char('1') : QLatin1Char('0'));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QStringLiteral("i:") + QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("d:") + QString::number(v.toDouble(), 'g', 17);
    default: break;
    }
    if (!v.isValid())
        return {};
    return QStringLiteral("s:") + v.toString();
}

inline QVariant decodificaValor(const QString& t)
{
    const QString resto = t.mid(2);
    if (t.startsWith(QLatin1String("b:")))
        return resto == QLatin1String("1");
    if (t.startsWith(QLatin1String("i:")))
        return resto.toInt();
    if (t.startsWith(QLatin1String("d:")))
        return resto.toDouble();
    if (t.startsWith(QLatin1String("s:")))
        return resto;
    return {};
}

// The picture file: a text header "OSIMG gray|rgb width height dpmX dpmY"
// and its line break, then the rows of samples, one byte each.
inline bool gravaImagem(const QImage& imagem, const QString& arquivo, QString* erro)
{
    const bool cinza = imagem.format() == QImage::Format_Grayscale8;
    const QImage img = cinza ? imagem : imagem.convertToFormat(QImage::Format_RGB888);
    gravacao::ArquivoNovo f(arquivo);
    const QByteArray cabecalho = QStringLiteral("OSIMG %1 %2 %3 %4 %5\n")
                                     .arg(cinza ? QStringLiteral("gray") : QStringLiteral("rgb"))
                                     .arg(img.width())
                                     .arg(img.height())
                                     .arg(img.dotsPerMeterX())
                                     .arg(img.dotsPerMeterY())
                                     .toLatin1();
    bool ok = f.abre() && f.grava(cabecalho);
    const qint64 largura = qint64(img.width()) * (cinza ? 1 : 3);
    for (int y = 0; ok && y < img.height(); ++y)
        ok = f.grava(reinterpret_cast<const char*>(img.constScanLine(y)), largura);
    ok = ok && f.conclui();
    if (!ok && erro)
        *erro = f.causa();
    return ok;
}

inline QImage leImagem(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> c = f.readLine(200).trimmed().split(' ');
    if (c.size() != 6 || c[0] != "OSIMG" || (c[1] != "gray" && c[1] != "rgb"))
        return {};
    const bool cinza = c[1] == "gray";
    const int w = c[2].toInt();
    const int h = c[3].toInt();
    if (w <= 0 || h <= 0 || w > 100000 || h > 100000)
        return {};
    const qint64 largura = qint64(w) * (cinza ? 1 : 3);
    if (f.size() - f.pos() != largura * h)
        return {};
    QImage img(w, h, cinza ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (img.isNull())
        return {};
    for (int y = 0; y < h; ++y)
        if (f.read(reinterpret_cast<char*>(img.scanLine(y)), largura) != largura)
            return {};
    img.setDotsPerMeterX(c[4].toInt());
    img.setDotsPerMeterY(c[5].toInt());
    return img;
}

} // namespace protocolo
} // namespace scanner
