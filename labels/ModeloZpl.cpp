// Filling a ZPL template with a row's values, each value kept inside its field.
#include "U_EtiquetaZPL.h"

#include "DatabaseRoutines.h"
#include "FormatSettings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tervo {

namespace {

struct Trecho {
    QString texto;
    bool valor = false;  ///< a substituted value, as opposed to the layout's own text
    bool cru = false;    ///< a "<<ZPL COLUMN>>" value: ZPL the layout takes as its own text
};

/// The template cut into the layout's text and the values of its placeholders
/// ("<<COLUMN>>", "<<UNICODE COLUMN>>", case ignored; an unknown one stays text).
std::vector<Trecho> dividir(const QString &modelo, const QStringList &colunas, const QVector<QVariant> &valores)
{
    std::vector<Trecho> trechos;
    QString literal;
    qsizetype i = 0;
    while (i < modelo.size()) {
        bool achou = false;
        if (modelo.mid(i, 2) == QLatin1String("<<")) {
            for (qsizetype c = 0; c < colunas.size() && c < valores.size() && !achou; ++c) {
                const QString texto = db::variantToText(valores[c]);
                const QString simples = QStringLiteral("<<") + colunas[c] + QStringLiteral(">>");
                const QString unicode = QStringLiteral("<<UNICODE ") + colunas[c] + QStringLiteral(">>");
                const QString zpl = QStringLiteral("<<ZPL ") + colunas[c] + QStringLiteral(">>");
                const struct {
                    const QString &marca;
                    QString valor;
                    bool cru;
                } marcas[] = {{simples, texto, false}, {unicode, HexParaTexto(texto), false}, {zpl, texto, true}};
                for (const auto &[marca, valor, cru] : marcas) {
                    if (modelo.mid(i, marca.size()).compare(marca, Qt::CaseInsensitive) == 0) {
                        if (!literal.isEmpty())
                            trechos.push_back({std::exchange(literal, {}), false});
                        trechos.push_back({valor, true, cru});
                        i += marca.size();
                        achou = true;
                        break;
                    }
                }
            }
        }
        if (!achou)
            literal += modelo.at(i++);
    }
    if (!literal.isEmpty())
        trechos.push_back({literal, false});
    return trechos;
}

bool ehComando(QChar c) { return c == u'^' || c == u'~'; }

bool ehHex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

/// One character as `indicador` + two hexadecimal digits, which ^FH turns back into it.
QString escapar(QChar c, QChar indicador)
{
    return indicador + QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

/// The value with every command prefix and the indicator itself escaped.
QString escapar(const QString &valor, QChar indicador)
{
    QString out;
    for (const QChar c : valor)
        out += ehComando(c) || c == indicador ? escapar(c, indicador) : QString(c);
    return out;
}

/// The printer's reading of field data under ^FH, one character at a time: the
/// indicator and two hexadecimal digits are one character; an indicator not so
/// followed is itself. Keeps what may still become an escape.
class LeituraFH {
public:
    explicit LeituraFH(QChar indicador) : m_indicador(indicador) {}
    /// Whether the text so far ends inside an escape begun, which a
    /// hexadecimal digit would go on.
    bool pendente() const { return !m_pendente.isEmpty(); }
    void avancar(const QString &texto)
    {
        m_pendente += texto;
        while (!m_pendente.isEmpty()) {
            const qsizetype n = m_pendente.size();
            if (m_pendente[0] != m_indicador || (n > 1 && !ehHex(m_pendente[1])) || (n > 2 && !ehHex(m_pendente[2])))
                m_pendente.remove(0, 1);  // no escape here: the first character is itself
            else if (n < 3)
                break;
            else
                m_pendente.remove(0, 3);
        }
    }

private:
    QChar m_indicador;
    QString m_pendente;
};

/// Builds the label text field by field: field data (after ^FD or ^FV, up to
/// the next command) that takes a value with "^" or "~" gets a ^FH of its own
/// before its ^FD, unless one is in force, and its values are escaped.
class Montagem {
public:
    QString resultado() &&
    {
        fecharCampo();
        return std::move(m_saida);
    }

    void literal(const QString &texto)
    {
        for (const QChar c : texto) {
            if (m_emCampo) {
                if (!ehComando(c)) {
                    if (m_campo.empty() || m_campo.back().valor)
                        m_campo.push_back({QString(), false});
                    m_campo.back().texto += c;
                    continue;
                }
                fecharCampo();
            }
            if (m_esperaIndicador) {
                m_indicador = ehComando(c) ? QChar(u'_') : c;
                m_esperaIndicador = false;
            }
            m_saida += c;
            if (m_saida.endsWith(QLatin1String("^FS"), Qt::CaseInsensitive)) {
                m_fh = FH::Nenhum;
            } else if (m_saida.endsWith(QLatin1String("^FH"), Qt::CaseInsensitive)) {
                m_fh = FH::DoLayout;
                m_esperaIndicador = true;
                m_indicador = u'_';
            } else if (m_saida.endsWith(QLatin1String("^FD"), Qt::CaseInsensitive)
                       || m_saida.endsWith(QLatin1String("^FV"), Qt::CaseInsensitive)) {
                m_emCampo = true;
                m_inicioCampo = m_saida.size() - 3;
            }
        }
    }

    void valor(const QString &texto)
    {
        if (m_emCampo) {
            m_campo.push_back({texto, true});
            return;
        }
        const QString escapado = escapar(texto, u'_');  // outside field data no value may start a command either
        if (m_esperaIndicador && !escapado.isEmpty()) {
            // Right after a ^FH the printer takes the value's first character as the indicator.
            m_indicador = escapado[0];
            m_esperaIndicador = false;
        }
        m_saida += escapado;
    }

private:
    /// The ^FH in force since the last ^FS: none, the layout's or one the filling added.
    enum class FH { Nenhum, DoLayout, Nosso };

    void fecharCampo()
    {
        if (!m_emCampo)
            return;
        m_emCampo = false;
        const auto campo = std::exchange(m_campo, {});
        bool perigo = false;
        QString textoDoLayout;
        for (const Trecho &t : campo) {
            if (!t.valor)
                textoDoLayout += t.texto;
            else if (std::any_of(t.texto.begin(), t.texto.end(), ehComando))
                perigo = true;
        }
        if (m_fh == FH::Nenhum && perigo) {
            // An indicator the layout's own text in this field does not use, so that text reads as before.
            m_indicador = u'_';
            for (const QChar c : QStringLiteral("_\\#@|`!$%&*"))
                if (!textoDoLayout.contains(c)) {
                    m_indicador = c;
                    break;
                }
            m_saida.insert(m_inicioCampo, QStringLiteral("^FH") + m_indicador);
            m_fh = FH::Nosso;  // in force up to the ^FS, for any further ^FD too
        }
        if (m_fh == FH::Nenhum) {
            for (const Trecho &t : campo)
                m_saida += t.texto;
            return;
        }
        // Each value reads back as itself: its command prefixes and indicators are
        // escaped, and so is a hexadecimal digit that would end an escape the
        // text before it began. The layout's own text is escaped only where the
        // ^FH is ours, so that it reads as the layout wrote it.
        LeituraFH leitura(m_indicador);
        for (const Trecho &t : campo) {
            for (const QChar c : t.texto) {
                const bool escapa = t.valor ? ehComando(c) || c == m_indicador || (leitura.pendente() && ehHex(c))
                                            : m_fh == FH::Nosso && c == m_indicador;
                const QString s = escapa ? escapar(c, m_indicador) : QString(c);
                m_saida += s;
                leitura.avancar(s);
            }
        }
    }

    QString m_saida;
    std::vector<Trecho> m_campo;  ///< the open field's data, held until the field ends
    qsizetype m_inicioCampo = 0;  ///< where the open field's ^FD starts in m_saida
    bool m_emCampo = false;
    FH m_fh = FH::Nenhum;
    bool m_esperaIndicador = false;
    QChar m_indicador = u'_';
};

} // namespace

QString PreencherModelo(QString modelo, const QStringList &colunas, const QVector<QVariant> &valores)
{
    Montagem m;
    for (const Trecho &t : dividir(modelo, colunas, valores)) {
        if (t.valor && !t.cru)
            m.valor(t.texto);
        else
            m.literal(t.texto);
    }
    return std::move(m).resultado();
}

} // namespace tervo
