#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tervo {

/// The monitor's cells stored compactly: a day's rows would otherwise hold a
/// QVariant (and often a heap text) per cell. A cell is 8 bytes and a kind;
/// digit texts (dates, box numbers, pre-labels) are kept as their number and
/// length, other texts once each in a table (a day repeats its products and
/// messages), and anything else aside as it came.
class CelulasMonitor {
public:
    struct Celula {
        quint64 valor = 0;
        quint8 tipo = 0;
    };
    Celula guardar(const QVariant &v);
    QVariant ler(quint64 valor, quint8 tipo) const;
    static bool nula(quint8 tipo) { return tipo == 0; }
    /// The stored text of a text cell, nullptr for a cell of another kind; its
    /// place in the table is `valor` (the same text, the same place).
    const QString *texto(quint64 valor, quint8 tipo) const;
    /// Forgets every stored text and value (the rows that used them are gone).
    void limpar();

private:
    quint32 guardarTexto(const QString &t);

    QStringList m_textos;
    QHash<QString, quint32> m_posicao;
    std::vector<QVariant> m_outros;
};

} // namespace tervo
