/*
 * Turns a Zebra printer's ~HS answer into StatusZebra flags, and those flags into operator text.
 * lerStatusZebra parses the answer; descricao and mensagemFalha then report what it found.
 */
#include "StatusZebra.h"

#include <QList>
#include <QStringList>

namespace tervo {

QString StatusZebra::descricao() const
{
    // Faults are listed in this fixed order whatever the printer sent first. For example, paper
    // out plus head open gives "sem papel, cabeça aberta".
    QStringList f;
    if (semPapel)
        f << QStringLiteral("sem papel");
    if (semRibbon)
        f << QStringLiteral("sem ribbon");
    if (cabecaAberta)
        f << QStringLiteral("cabeça aberta");
    if (pausada)
        f << QStringLiteral("pausada");
    if (bufferCheio)
        f << QStringLiteral("buffer cheio");
    return f.isEmpty() ? QStringLiteral("pronta") : f.join(QStringLiteral(", "));
}

std::optional<StatusZebra> lerStatusZebra(const QByteArray &resposta)
{
    QList<QList<QByteArray>> linhas;
    // Each pass takes the next STX...ETX frame that starts after the previous ETX, so bytes
    // between frames are skipped. An answer cut off before its third ETX gives nullopt.
    for (qsizetype de = 0; linhas.size() < 3;) {
        const qsizetype inicio = resposta.indexOf('\x02', de);
        if (inicio < 0)
            return std::nullopt;
        const qsizetype fim = resposta.indexOf('\x03', inicio + 1);
        if (fim < 0)
            return std::nullopt;
        linhas << resposta.mid(inicio + 1, fim - inicio - 1).split(',');
        de = fim + 1;
    }
    // Line 1: aaa,b(paper out),c(pause),dddd,eee,f(buffer full),...
    // line 2: mmm,n,o(head up),p(ribbon out),...
    if (linhas[0].size() < 6 || linhas[1].size() < 4)
        return std::nullopt;
    // Only a field that is exactly "1" after trimming counts as set. "0", an empty field or any
    // other text reads as clear.
    const auto flag = [](const QByteArray &campo) { return campo.trimmed() == "1"; };
    StatusZebra s;
    s.semPapel = flag(linhas[0][1]);
    s.pausada = flag(linhas[0][2]);
    s.bufferCheio = flag(linhas[0][5]);
    s.cabecaAberta = flag(linhas[1][2]);
    s.semRibbon = flag(linhas[1][3]);
    return s;
}

} // namespace tervo
