// Shared pieces of bench_scale: driving forms as a user does, collecting the
// server's plans and summing up the time of many keystrokes.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

class QLineEdit;
class QWidget;

namespace bancada {

QTextStream& out();

// Plans the server chose between inicioColeta() and mostraPlanos(), printed
// once per statement.
void inicioColeta();
void mostraPlanos();
// To be passed to Query::setPlanObserver.
void observaPlano(const QString& sql, const QString& plano);

void processa();
void mostra(QWidget* w);

// Milliseconds of this process's CPU (embedded: the server's work included).
double cpuMs();

// Wall and CPU milliseconds of many measurements; prints the median, the
// 90th percentile and the maximum of each.
class Medidas {
public:
    void acrescenta(double wallMs, double cpuMs);
    void mostra(const QString& nome) const;
    int quantas() const { return int(wall_.size()); }

private:
    std::vector<double> wall_, cpu_;
};

// Types every text key by key (the edit cleared before each text), measuring
// each keystroke until the grid has painted.  At most `teclas` characters of
// each text are typed.
Medidas digitaTextos(QLineEdit* edit, const QStringList& textos, int teclas = 6);

// Prints the time of each key of one text (prefixes of 1 to 6 characters).
void digita(const QString& nome, QLineEdit* edit, const QString& texto);

// Up to `n` distinct non-empty values of the first column of `sql`, spread
// over its rows (every k-th of the first `total` rows; the statement should
// bound its rows, e.g. with ROWS, and order them by a key).
QStringList amostras(const QString& sql, int n, int total);

} // namespace bancada
