#pragma once

#include "DivisorLinhas.h"
#include "ErrosEsteira.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tervo {

/// The fields of a box string, by position (see the conveyor protocol):
/// product 1-9, pre-label 10-19, temperature 20, line type 21, pieces 23-24,
/// weight in grams from 26 up to the first "g".
struct PartesCaixa {
    QString codigoProduto;
    QString numeroCaixa;
    QString temperatura;
    QString tipoLinha;
    QString pecas;
    QString peso;
};
PartesCaixa partesDaCaixa(const QString &caixa);
/// The fields before the weight, product to separator: what every box string holds.
constexpr qsizetype kTamanhoAntesDoPeso = 25;

/// A box's weight or piece count as a number: digits, with at most one
/// `decimal` separator when one is given (none for a count), blanks around.
/// Signs, exponents, thousands separators, "nan" and "inf" are no reading.
std::optional<double> numeroDaCaixa(const QString &texto, QChar decimal = QChar());

/// What a channel read of a box, field by field. `montarCaixa` is the one way
/// to turn it into a box string: no field can spill into the next.
struct CamposCaixa {
    QString produto;      ///< digits; at most 9 once leading zeros are dropped
    QString preEtiqueta;  ///< digits; at most 10 once leading zeros are dropped
    QString pecas;        ///< digits; at most 99 (the cycle reads two positions of three)
    QString gramas;       ///< gross weight in grams: digits, at most one regional decimal separator
    QChar temperatura = u'R';
    QChar tipoLinha = u'1';
};
/// A box string built from fields, or the code of the field that does not fit.
struct CaixaMontada {
    QString caixa;  ///< empty when refused
    std::optional<ErroEsteira> erro;
};
/// Checks each field for digits and width and lays them out: product and
/// pre-label zero-padded (ERROR_0001 when they do not fit), pieces in three
/// (ERROR_0010 when no count was read, ERROR_0012 past 99), the grams and "g" (ERROR_0002). Values (a zero weight, say)
/// are the cycle's checks, in their order.
CaixaMontada montarCaixa(const CamposCaixa &campos);

/// The string that stands for an unreadable reader string.
QString caixaIlegivel();
/// Length of a reader string that can start a box string; any other is unreadable.
constexpr qsizetype kTamanhoLeitor = kTamanhoAntesDoPeso;
/// The box string of a reader string and the weight read for it: the reader
/// string, then the weight in grams and "g". An unreadable reader string gives
/// caixaIlegivel(); with no weight the reader string stands alone.
QString caixaDoLeitor(const QString &leitor, std::optional<double> kg);

/// An Aplipack message's fields: pre-label code 3-9, product 11-16, pieces
/// 17-19, weight in kg 21-25 with "." as decimal point.
struct MensagemAplipack {
    QString idAlfa;
    QString codigoProduto;  ///< leading zeros dropped; empty when not a number
    QString pecas;
    QString pesoGramas;     ///< empty when the weight is missing or unreadable
};
MensagemAplipack lerMensagemAplipack(const QString &mensagem);
/// The fields of an Aplipack message whose pre-label `idPreEtiqueta` was found.
CamposCaixa camposAplipack(const MensagemAplipack &m, const QString &idPreEtiqueta);
/// Its box string: product in 9 digits, pre-label in 10, "R1", pieces, "%",
/// grams, "g"; empty when a field does not fit (montarCaixa).
QString caixaAplipack(const MensagemAplipack &m, const QString &idPreEtiqueta);

/// Splits a Torfresma TCP stream into box strings: each ends at its "g". A
/// message of more than `kMaxPendente` bytes before its "g" is lost whole.
/// A message the controller never ends is let go when it falls silent
/// (`esvaziar`), so that it does not join the next one.
class DivisorTorfresma {
public:
    static constexpr int kMaxPendente = 1024;
    /// Feeds received bytes (Windows-1252); returns the complete messages.
    QStringList alimentar(const QByteArray &dados);
    /// Whether a message has begun and not ended (an overlong one too).
    bool pendente() const { return m_tamanho > 0; }
    /// Bytes received since the last "g", an overlong message's too.
    qint64 tamanhoPendente() const { return m_tamanho; }
    /// Lets go of the message begun: its text, empty when it was overlong.
    QString esvaziar();
    /// Whether the last feed discarded an overlong fragment.
    bool descartou() const { return m_descartou; }

private:
    QByteArray m_pendente;
    qint64 m_tamanho = 0;        // bytes since the last "g", held or not
    bool m_descartando = false;  // inside an overlong message, until its "g" or silence
    bool m_descartou = false;
};

/// Aplipack frames its messages as lines.
using DivisorAplipack = DivisorLinhas;

} // namespace tervo
