/*
 * Turns box error codes into the texts the station logs and sends. Each code has one fixed text,
 * ERROR_0022 also has a variant carrying the order and its missing weight, and any exception
 * becomes one ERROR_9999 line carrying its cause. A helper pads text on the left with zeros.
 */
#include "ErrosEsteira.h"

#include "DbError.h"
#include "FormatSettings.h"

#include <QLocale>

namespace tervo {

QString textoErro(ErroEsteira codigo)
{
    // The switch has one case per enumerator, each text starting with its own code number.
    switch (codigo) {
    case ErroEsteira::E0001: return QStringLiteral("ERROR_0001: Não leitura de pré-etiqueta na balança");
    case ErroEsteira::E0002: return QStringLiteral("ERROR_0002: Não leitura de peso na balança");
    case ErroEsteira::E0003: return QStringLiteral("ERROR_0003: Peso fora do range ou diferente com o primário");
    case ErroEsteira::E0004: return QStringLiteral("ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)");
    case ErroEsteira::E0005: return QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)");
    case ErroEsteira::E0006: return QStringLiteral("ERROR_0006: Código sem ordem de produção");
    case ErroEsteira::E0007: return QStringLiteral("ERROR_0007: Peso médio não coincide com pesagem");
    case ErroEsteira::E0008: return QStringLiteral("ERROR_0008: Peso abaixo do permitido");
    case ErroEsteira::E0009: return QStringLiteral("ERROR_0009: Peso acima do permitido");
    case ErroEsteira::E0010: return QStringLiteral("ERROR_0010: Não leitura de quantidade de peças");
    case ErroEsteira::E0011: return QStringLiteral("ERROR_0011: Quantidade de peças abaixo do permitido");
    case ErroEsteira::E0012: return QStringLiteral("ERROR_0012: Quantidade de peças acima do permitido");
    case ErroEsteira::E0013: return QStringLiteral("ERROR_0013: Quantidade de OP acima do permitido");
    case ErroEsteira::E0014:
        return QStringLiteral("ERROR_0014: Linha de produção não está ativa ou não pertence a linha automática");
    case ErroEsteira::E0015:
        return QStringLiteral("ERROR_0015: Utilização de peso padrão fora do limite mínimo e máximo permitidos");
    case ErroEsteira::E0016: return QStringLiteral("ERROR_0016: Item já concluído!");
    case ErroEsteira::E0017:
        return QStringLiteral("ERROR_0017: Quantidade de peça informada ultrapassou a quantidade restante possível em "
                              "relação a matéria prima que entrou na produção!");
    case ErroEsteira::E0018: return QStringLiteral("ERROR_0018: Coleta de amostra não realizada!");
    case ErroEsteira::E0019:
        return QStringLiteral("ERROR_0019: Layout de etiqueta com diferença no tamanho de caracteres permitidos.");
    case ErroEsteira::E0020: return QStringLiteral("ERROR_0020: Caixa selecionada para amostra.");
    case ErroEsteira::E0021:
        return QStringLiteral("ERROR_0021: Esta O.P já atingiu a quantidade de peso programada para este produto!");
    case ErroEsteira::E0022: return QStringLiteral("ERROR_0022: Falta pesar o restante da O.P");
    case ErroEsteira::E0023: return QStringLiteral("ERROR_0023: Não leitura de pré-etiqueta na Aplipack");
    case ErroEsteira::E9992: return QStringLiteral("ERROR_9992: Erro na impressão da etiqueta testeira");
    case ErroEsteira::E9993:
        return QStringLiteral("ERROR_9993: Erro ao montar estrutura de leitura: Quantidade de tag's divergente");
    case ErroEsteira::E9994: return QStringLiteral("ERROR_9994: Erro ao buscar nomes da tag's na tabela de parâmetros");
    case ErroEsteira::E9995: return QStringLiteral("ERROR_9995: Tag referente ao servidor divergente ou não parametrizada");
    case ErroEsteira::E9996:
        return QStringLiteral("ERROR_9996: Tag referente ao identificador de leitura divergente ou não parametrizada");
    case ErroEsteira::E9997:
        return QStringLiteral("ERROR_9997: Tag referente aos dados da balança divergente ou não parametrizada");
    case ErroEsteira::E9998:
        return QStringLiteral("ERROR_9998: Tag referente a confirmação de leitura divergente ou não parametrizada");
    case ErroEsteira::E9999: return QStringLiteral("ERROR_9999: Erro geral");
    }
    // Reached only by a value outside the enumerators, such as one cast from an unknown integer,
    // which gets the general error text.
    return QStringLiteral("ERROR_9999: Erro geral");
}

QString textoErro0022(const QString &ordem, double restanteKg)
{
    // "#,##0.00" in the plants' locale: dot for thousands, comma for decimals.
    const QString restante = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(restanteKg, 'f', 2);
    return QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") + ordem + QStringLiteral(" ), falta pesar ")
           + restante + QStringLiteral(" Kg, é necessário concluir a mesma!");
}

QString CompletaZerosEsquerda(const QString &texto, int tamanho)
{
    // Example: "42" with tamanho 6 gives "000042"; "1234567" with 6 is returned whole, and a zero
    // or negative tamanho leaves any text unchanged.
    return texto.size() >= tamanho ? texto : QString(tamanho - texto.size(), u'0') + texto;
}

QString textoFalha(const std::exception &falha)
{
    // Database errors give their message(); any other exception gives what(), decoded in the local
    // 8-bit encoding.
    const auto *erro = dynamic_cast<const db::Error *>(&falha);
    QString causa = erro ? erro->message() : QString::fromLocal8Bit(falha.what());
    // Each CR and LF becomes a space, then simplified trims the ends and collapses runs of
    // whitespace, so "falha\r\nna rede" becomes "falha na rede" and the text stays on one line.
    causa.replace(u'\r', u' ').replace(u'\n', u' ');
    // The result is the ERROR_9999 text, a colon, then the cause, so the code still leads the
    // line.
    return textoErro(ErroEsteira::E9999) + QStringLiteral(": ") + causa.simplified();
}

} // namespace tervo
