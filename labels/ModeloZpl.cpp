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
                for (const auto &[marca, valor] : {std::pair{simples, texto}, std::pair{unicode, HexParaTexto(texto)}}) {
                    if (modelo.mid(i, marca.size()).compare(marca, Qt::CaseInsensitive) == 0) {
                        if (!literal.isEmpty())
                            trechos.push_back({std::exchange(literal, {}), false});
                        trechos.push_back({valor, true});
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

/// The value with every command prefix and the indicator itself written as
/// `indicador` + two hexadecimal digits, which ^FH turns back into the character.
QString escapar(const QString &valor, QChar indicador)
{
    QString out;
    for (const QChar c : valor) {
        if (ehComando(c) || c == indicador)
            out += indicador + QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

/// Builds the label text field by field: field data (after ^FD or ^FV, up to
/// the next command) that takes a value with "^" or "~" gets a ^FH of its own
/// before its ^FD, unless it already has one, and its values are escaped.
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
                m_temFH = false;
            } else if (m_saida.endsWith(QLatin1String("^FH"), Qt::CaseInsensitive)) {
                m_temFH = true;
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
        if (m_emCampo)
            m_campo.push_back({texto, true});
        else
            m_saida += escapar(texto, u'_');  // outside field data no value may start a command either
    }

private:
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
        QChar indicador = m_indicador;
        if (!m_temFH && perigo) {
            // An indicator the layout's own text in this field does not use, so that text reads as before.
            indicador = u'_';
            for (const QChar c : QStringLiteral("_\\#@|`!$%&*"))
                if (!textoDoLayout.contains(c)) {
                    indicador = c;
                    break;
                }
            m_saida.insert(m_inicioCampo, QStringLiteral("^FH") + indicador);
        }
        const bool escapa = m_temFH || perigo;
        for (const Trecho &t : campo)
            m_saida += t.valor && escapa ? escapar(t.texto, indicador) : t.texto;
    }

    QString m_saida;
    std::vector<Trecho> m_campo;  ///< the open field's data, held until the field ends
    qsizetype m_inicioCampo = 0;  ///< where the open field's ^FD starts in m_saida
    bool m_emCampo = false;
    bool m_temFH = false;  ///< a ^FH since the last ^FS
    bool m_esperaIndicador = false;
    QChar m_indicador = u'_';
};

} // namespace

QString PreencherModelo(QString modelo, const QStringList &colunas, const QVector<QVariant> &valores)
{
    Montagem m;
    for (const Trecho &t : dividir(modelo, colunas, valores)) {
        if (t.valor)
            m.valor(t.texto);
        else
            m.literal(t.texto);
    }
    return std::move(m).resultado();
}

} // namespace tervo
