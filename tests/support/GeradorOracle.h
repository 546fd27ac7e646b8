#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace tervo::test {

/// Oracle expressions drawn from a small grammar of the station's dialect:
/// arithmetic on whole and decimal operands and NULLs, NVL, DECODE, TRUNC and
/// ROUND, TO_CHAR of numbers and dates with valid models, TO_DATE of the text
/// a model printed, and date arithmetic. Every draw comes from `sorteio` (a
/// seeded generator in the tests, the fuzzer's bytes in the fuzz target), so
/// the same source gives the same expressions.
class GeradorOracle {
public:
    explicit GeradorOracle(std::function<std::uint32_t()> sorteio) : m_sorteio(std::move(sorteio)) {}

    /// One expression: a number, a date or a text.
    QString expressao();
    /// A number model (TO_CHAR) and a date model (TO_CHAR and, with `entrada`, TO_DATE).
    QString modeloNumero();
    QString modeloData(bool entrada);

private:
    int ate(int n) { return int(m_sorteio() % std::uint32_t(n)); }
    bool chance(int porCento) { return ate(100) < porCento; }
    QString numero(int profundidade);
    QString data(int profundidade);
    QString texto(int profundidade);
    QString literalNumero();
    QString literalData();

    std::function<std::uint32_t()> m_sorteio;
};

} // namespace tervo::test
