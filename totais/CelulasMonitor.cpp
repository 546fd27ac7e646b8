/*
 * Packs each monitor cell into a 64-bit value and a kind byte, and turns it back into a QVariant
 * on demand. guardar picks the kind: nulls are kind 0, doubles keep their raw bits, and integers
 * are stored as two's complement. Digit-only texts keep their number, with the length folded into
 * the kind. Other texts and other values are stored as positions in m_textos and m_outros, and
 * equal texts share one position. Positions hold only until limpar empties both tables.
 */
#include "CelulasMonitor.h"

#include "FormatSettings.h"

#include <cstring>

namespace tervo {

namespace {

enum Tipo : quint8 { Nulo, Real, Inteiro, Texto, Outro, Digitos };
static_assert(Nulo == 0, "CelulasMonitor::nula");
// Digit texts of up to 18 digits fit a qint64; the kind carries the length so
// that leading zeros come back.
constexpr int kMaxDigitos = 18;

quint64 deReal(double d)
{
    quint64 v;
    std::memcpy(&v, &d, sizeof v);
    return v;
}

double paraReal(quint64 v)
{
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

bool soDigitos(const QString &t)
{
    if (t.isEmpty() || t.size() > kMaxDigitos)
        return false;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

quint32 CelulasMonitor::guardarTexto(const QString &t)
{
    const auto existente = m_posicao.constFind(t);
    if (existente != m_posicao.constEnd())
        return *existente;
    const auto pos = quint32(m_textos.size());
    m_textos << t;
    m_posicao.insert(t, pos);
    return pos;
}

CelulasMonitor::Celula CelulasMonitor::guardar(const QVariant &v)
{
    if (db::isNullValue(v))
        return {0, Nulo};
    switch (v.typeId()) {
    case QMetaType::Double:
        return {deReal(v.toDouble()), Real};
    case QMetaType::Int:
    case QMetaType::LongLong:
        return {quint64(v.toLongLong()), Inteiro};
    case QMetaType::QString: {
        const QString t = v.toString();
        if (soDigitos(t))
            return {t.toULongLong(), quint8(Digitos + t.size())};
        return {guardarTexto(t), Texto};
    }
    default:
        m_outros.push_back(v);
        return {quint64(m_outros.size() - 1), Outro};
    }
}

QVariant CelulasMonitor::ler(quint64 valor, quint8 tipo) const
{
    switch (tipo) {
    case Nulo:
        return {};
    case Real:
        return paraReal(valor);
    case Inteiro:
        return qint64(valor);
    case Texto:
        return m_textos[qsizetype(valor)];
    case Outro:
        return m_outros[size_t(valor)];
    default:
        return QString::number(valor).rightJustified(tipo - Digitos, u'0');
    }
}

const QString *CelulasMonitor::texto(quint64 valor, quint8 tipo) const
{
    return tipo == Texto ? &m_textos[qsizetype(valor)] : nullptr;
}

void CelulasMonitor::limpar()
{
    m_textos.clear();
    m_posicao.clear();
    m_outros.clear();
}

} // namespace tervo
