/*
 * Decodes a scale's serial text into a current weight and a stability flag held in TBalanca.
 * geraStringLeitura cuts fixed-length packets out of the raw stream. processarString then takes
 * each packet through a length check and an optional weighing-sequence check, and then either the
 * pesoTruTest path (ProtocoloCapturaPeso 2) or the fixed-column field path. Between calls the
 * object keeps the previous weight, stability and repeat counters, which manter restores whenever
 * a packet is rejected. sequenciaPesagem also moves PosicaoInicioPeso, so it runs before the field
 * is read.
 */
#include "U_RotinaBalanca.h"

#include "FormatSettings.h"

#include <cmath>

namespace tervo {

// Keeps ASCII digits only, dropping signs, separators and blanks: "-1.250,5 kg" gives "12505".
QString SomenteNumeros(const QString &texto)
{
    QString out;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

// With a decimal comma every dot is a thousands mark and is removed first, e.g. "1.234,5" becomes
// "1234,5". If db::parseNumber then yields no value, padrao is returned.
double TextoParaNumero(const QString &texto, double padrao)
{
    QString t = texto;
    if (db::formatSettings().decimalSeparator == u',')
        t.remove(u'.');
    const auto v = db::parseNumber(t);
    return v ? *v : padrao;
}

namespace {
QString semFimDeLinha(QString s)
{
    s.remove(u'\r');
    s.remove(u'\n');
    return s;
}

// Removes only the first occurrence; later ones stay, which is how the callers detect a second
// bracket, dot or U.
void removerPrimeiro(QString &s, QChar c)
{
    const qsizetype i = s.indexOf(c);
    if (i >= 0)
        s.remove(i, 1);
}

/// A field that holds only digits and blanks, plus at most one "." once the
/// first "," and the first "." are gone; read as a whole count.
std::optional<double> campoNumerico(QString f)
{
    // Worked: "1.234.5" loses its first dot to become "1234.5". semPonto is "12345", equal to its
    // digits, so the field passes and, with a decimal point, reads 1234.5. A sign fails here: "-5"
    // gives digits "5" against "-5".
    removerPrimeiro(f, u',');
    removerPrimeiro(f, u'.');
    QString semPonto = f;
    removerPrimeiro(semPonto, u'.');
    semPonto.remove(u' ');
    if (SomenteNumeros(f) != semPonto)
        return std::nullopt;
    // The station's regional conversion: with a decimal comma a dot left in
    // the field is no number, as the plants' workstations read it.
    QString t = f.trimmed();
    const QChar separador = db::formatSettings().decimalSeparator;
    if (separador != u'.') {
        if (t.contains(u'.'))
            return std::nullopt;
        t.replace(separador, u'.');
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}
} // namespace

// Reads the field from 1-based PosicaoInicioPeso for TamanhoPeso characters and divides it by a
// power of ten. With "S 001250", start 3, length 6 and 2 decimals, the field is "001250" and the
// weight 12.5. A start of 0 or less, a blank or non-numeric field, or a non-finite result returns
// FPesoAnterior.
double TBalanca::pesoDoCampo(const QString &s) const
{
    const QString t = semFimDeLinha(s);
    const QString f = PosicaoInicioPeso > 0 ? t.mid(PosicaoInicioPeso - 1, TamanhoPeso) : QString();
    const auto v = campoNumerico(f);
    if (!v || f.trimmed().isEmpty())
        return FPesoAnterior;
    // A decimal count the database holds out of range gives no usable number: keep the weight.
    if (CasasDecimaisPeso > 15)
        return FPesoAnterior;
    const double peso = *v / std::pow(10.0, CasasDecimaisPeso);
    return std::isfinite(peso) ? peso : FPesoAnterior;
}

// The position is 1-based; one outside the line gives an empty string.
QString TBalanca::caracterEstabilidade(const QString &s) const
{
    const QString t = semFimDeLinha(s);
    if (PosicaoCaracterEstabilizacao < 1 || PosicaoCaracterEstabilizacao > t.size())
        return {};
    return t.mid(PosicaoCaracterEstabilizacao - 1, 1);
}

// The indicator runs from PosicaoInicioIndicadorPesagem up to and including the first blank, and
// the weight is taken to start right after it. "A12 0003500" with start 2 gives length 3,
// PosicaoInicioPeso 5 and sequence 12. With no blank the length is 0, the field is empty and
// vSeqPesagemAnterior is returned.
double TBalanca::sequenciaPesagem(const QString &s)
{
    const QString t = semFimDeLinha(s);
    const QString u = t.mid(PosicaoInicioIndicadorPesagem - 1);
    TamanhoIndicadorPesagem = qint16(u.indexOf(u' ') + 1);
    PosicaoInicioPeso = qint16(PosicaoInicioIndicadorPesagem + TamanhoIndicadorPesagem);
    const auto v = campoNumerico(t.mid(PosicaoInicioIndicadorPesagem - 1, TamanhoIndicadorPesagem));
    return v ? *v : vSeqPesagemAnterior;
}

// Worked: "[U12.5]" becomes "U12.5" and the dot turns into the station's separator. The leading U
// marks the weight unstable and is then dropped, and 12.5 is returned.
double TBalanca::pesoTruTest(const QString &s)
{
    QString t = semFimDeLinha(s);
    removerPrimeiro(t, u'[');
    removerPrimeiro(t, u']');
    t.replace(u'.', db::formatSettings().decimalSeparator);
    FPesoEstavel = !t.isEmpty() && (t[0] == u'-' || t[0].isDigit());
    if (!t.isEmpty() && t[0] == u'U')
        t.remove(0, 1);
    const auto w = db::parseNumber(t);
    if (!w)
        return FPesoAnterior;
    // Repeats are counted against FPesoAnterior. With UtilizaEstabilizacaoBalanca 0 the weight
    // stays unstable until that count reaches QuantidadeVerificacoesPeso, and a required count of
    // 0 in that mode never gives stability.
    QuantidadeVezesPesoVerificado = *w == FPesoAnterior ? QuantidadeVezesPesoVerificado + 1 : 0;
    if (UtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < QuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = false;
    // FPeso here is still the value from before this reading, since the caller assigns the return
    // value only afterwards.
    FPesoAnterior = FPeso;
    return *w;
}

// Restores the last accepted weight and stability for a rejected packet; StringProcessada stays
// false.
void TBalanca::manter()
{
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

// Sets FPeso and FPesoEstavel from one packet, and sets StringProcessada when the packet was used.
void TBalanca::processarString(const QString &s)
{
    StringProcessada = false;
    // A configured buffer size must match exactly, e.g. size 12 rejects an 11-character packet.
    if (TamanhoBuffer > 0 && s.size() != TamanhoBuffer)
        return manter();
    // A new sequence number marks a new weighing: the weight goes to 0, flagged stable, and the
    // counters restart. A repeated or unreadable number falls through to the normal reading.
    if (FormaEnvioPeso == 1) {
        const double seq = sequenciaPesagem(s);
        if (seq != vSeqPesagemAnterior) {
            FPesoAnterior = FPeso;
            FPesoEstavel = true;
            FPeso = 0;
            QuantidadeVezesPesoVerificado = 0;
            StringProcessada = true;
            vSeqPesagemAnterior = seq;
            return;
        }
    }
    // Shape check for the bracketed protocol: at most one '[', one ']' and one '.', and a single
    // 'U' only as the first character once the brackets are gone. So "[U12.5]" passes and "12U5"
    // is rejected.
    if (ProtocoloCapturaPeso == 2) {
        QString t = s;
        removerPrimeiro(t, u'[');
        removerPrimeiro(t, u']');
        if (t.contains(u'[') || t.contains(u']'))
            return manter();
        removerPrimeiro(t, u'.');
        if (t.contains(u'.'))
            return manter();
        if (t.indexOf(u'U') > 0)
            return manter();
        removerPrimeiro(t, u'U');
        if (t.contains(u'U'))
            return manter();
        StringProcessada = true;
    }
    try {
        if (ProtocoloCapturaPeso == 2) {
            FPeso = pesoTruTest(s);
            // A value is accepted only on its third equal reading in a row (counter 0, 1, 2).
            // Until then FPeso goes back to FPesoAnterior and the packet counts as unprocessed.
            QuantidadeChecagemPeso = FPeso == FPesoAnteriorChecagem ? QuantidadeChecagemPeso + 1 : 0;
            FPesoAnteriorChecagem = FPeso;
            if (QuantidadeChecagemPeso >= 2) {
                StringProcessada = true;
            } else {
                FPeso = FPesoAnterior;
                FPesoEstavelAnterior = FPesoEstavel;
                StringProcessada = false;
            }
            return;
        }
        FPeso = pesoDoCampo(s);
        // Stability on the field path. FormaEnvioPeso 1 is always stable. Mode 1 is stable only
        // when the stability character matches, and any other non-zero mode is unstable. Mode 0
        // needs enough repeats: with 3 required, weights 10, 10, 10, 10 give counts 0, 1, 2, 3 and
        // become stable on the fourth.
        QuantidadeVezesPesoVerificado = FPeso == FPesoAnterior ? QuantidadeVezesPesoVerificado + 1 : 0;
        if (FormaEnvioPeso == 1)
            FPesoEstavel = true;
        else if (UtilizaEstabilizacaoBalanca == 1 && caracterEstabilidade(s) == CaracterPesoEstavel)
            FPesoEstavel = true;
        else if (UtilizaEstabilizacaoBalanca != 0)
            FPesoEstavel = false;
        else
            FPesoEstavel = QuantidadeVezesPesoVerificado >= QuantidadeVerificacoesPeso;
        if (QuantidadeVerificacoesPeso == 0 && UtilizaEstabilizacaoBalanca == 0)
            FPesoEstavel = false;
        // UtilizaProtocoloPrt1 overrides every rule above.
        if (UtilizaProtocoloPrt1)
            FPesoEstavel = true;
        // Saved only after a full reading, so the next manter restores this one.
        FPesoAnterior = FPeso;
        FPesoEstavelAnterior = FPesoEstavel;
        StringProcessada = true;
    } catch (...) {
        // Any exception leaves the last accepted reading in place.
        manter();
    }
}

// Cuts packets of n characters (TamanhoBuffer, or 25 when unset) that follow the start character,
// whose code is compared with CaracterInicioString. The start character is not part of the packet.
// With n 5 and start '#', "xx#ABCDEyy" gives "ABCDE" and leaves "yy".
void TBalanca::geraStringLeitura(const QString &str, QString &resultado)
{
    const int n = TamanhoBuffer > 0 ? TamanhoBuffer : 25;
    FStringSerial += str;
    // Too little data: resultado is left as the caller passed it.
    if (FStringSerial.size() < n)
        return;
    qsizetype a = -1;
    for (qsizetype i = 0; i < FStringSerial.size(); ++i)
        if (FStringSerial[i].unicode() == CaracterInicioString) {
            a = i;
            break;
        }
    // No start character: nothing is consumed and the text waits for more data, bounded below.
    if (a < 0) {
        resultado.clear();
    } else {
        const QString pacote = FStringSerial.mid(a + 1, n);
        if (pacote.size() < n) {
            // Short packet: drop what precedes the start character and wait for the rest.
            FStringSerial.remove(0, a);
            resultado.clear();
        } else {
            resultado = pacote;
            FStringSerial.remove(0, a + 1 + n);
        }
    }
    // Only the last 200 characters are kept, so a stream that never shows the start character
    // cannot grow without limit.
    if (FStringSerial.size() > 200)
        FStringSerial = FStringSerial.right(200);
}

} // namespace tervo
