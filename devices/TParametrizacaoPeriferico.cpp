// The 94 fields in their declared order, each with its column and conversion.
#include "TParametrizacaoPeriferico.h"

#include "Query.h"

namespace tervo {

// Case-insensitive match of the four parity texts; any other text, empty included, gives ppEspaco.
// For example "impar" without the accent upper-cases to "IMPAR", which is not "ÍMPAR", and also
// lands on ppEspaco.
TParidadePeriferico paridadeDoTexto(const QString &texto)
{
    const QString t = texto.toUpper();
    if (t == QStringLiteral("NENHUM"))
        return TParidadePeriferico::ppNenhum;
    if (t == QStringLiteral("PAR"))
        return TParidadePeriferico::ppPar;
    if (t == QStringLiteral("ÍMPAR"))
        return TParidadePeriferico::ppImpar;
    if (t == QStringLiteral("MARCA"))
        return TParidadePeriferico::ppMarca;
    return TParidadePeriferico::ppEspaco;
}

// Same matching for flow control: anything but HARDWARE or SOFTWARE, in any case, gives cfNenhum.
TControleFluxo controleFluxoDoTexto(const QString &texto)
{
    const QString t = texto.toUpper();
    if (t == QStringLiteral("HARDWARE"))
        return TControleFluxo::cfHardware;
    if (t == QStringLiteral("SOFTWARE"))
        return TControleFluxo::cfSoftware;
    return TControleFluxo::cfNenhum;
}

namespace {
/// Port names are upper-cased (COM3 and com3 are one port); a device path
/// names a file, whose case is part of its name.
QString nomeDePorta(const QString &texto) { return texto.startsWith(u'/') ? texto : texto.toUpper(); }
} // namespace

// Runs one query for the station and company and copies its row into a fresh record. With no row
// the record comes back untouched, with Parametrizado false.
TParametrizacaoPeriferico CarregarParametrizacaoPeriferico(qint32 CodigoEmpresa, const QString &NomeEstacao,
                                                           qint32 ItemBalanca)
{
    TParametrizacaoPeriferico r;
    db::Query q;
    q.Add(QStringLiteral("SELECT /*ROTINASBALANCA*/"));
    // Item columns come first and fall back to the header's through NVL, so an item value
    // overrides the station header only where the item sets it.
    q.Add(QStringLiteral("     NVL(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) ARMAZENA_BUFFER,"));
    q.Add(QStringLiteral("     NVL(PBI.BITS_DADOS, P.BITS_DADOS) BITS_DADOS,"));
    q.Add(QStringLiteral("     NVL(PBI.BITS_PARADA, P.BITS_PARADA) BITS_PARADA,"));
    q.Add(QStringLiteral("     NVL(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) BITS_SEGUNDOS,"));
    q.Add(QStringLiteral("     NVL(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) CARACTER_ESTAB,"));
    q.Add(QStringLiteral("     NVL(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) CARACTER_ZERADA,"));
    q.Add(QStringLiteral("     NVL(PBI.CASAS_DECIMAIS_ARREDONDA_PESO, P.CASAS_DECIMAIS_ARREDONDA_PESO) CASAS_DECIMAIS_ARREDONDA_PESO,"));
    q.Add(QStringLiteral("     NVL(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) CONTROLE_FLUXO,"));
    q.Add(QStringLiteral("     NVL(PBI.FIM_STRING, P.FIM_STRING) FIM_STRING,"));
    q.Add(QStringLiteral("     NVL(PBI.INICIO_STRING, P.INICIO_STRING) INICIO_STRING,"));
    q.Add(QStringLiteral("     NVL(PBI.INTERVALO_PESO, P.INTERVALO_PESO) INTERVALO_PESO,"));
    q.Add(QStringLiteral("     NVL(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) MASCARA_STRING_PESO,"));
    q.Add(QStringLiteral("     NVL(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) NUMERO_DECIMAIS,"));
    q.Add(QStringLiteral("     NVL(PBI.PARIDADE, P.PARIDADE) PARIDADE,"));
    q.Add(QStringLiteral("     NVL(PBI.PORTA, P.PORTA) PORTA,"));
    q.Add(QStringLiteral("     NVL(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) POSICOES_ESTAB,"));
    q.Add(QStringLiteral("     NVL(PBI.POSICOES_PESO, P.POSICOES_PESO) POSICOES_PESO,"));
    q.Add(QStringLiteral("     NVL(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO) QUANTIDADE_VERIFICACAO_PESO,"));
    q.Add(QStringLiteral("     NVL(PBI.SLEEP, P.SLEEP) SLEEP,"));
    q.Add(QStringLiteral("     NVL(PBI.TAMANHO_STRING, P.TAMANHO_STRING) TAMANHO_STRING,"));
    q.Add(QStringLiteral("     NVL(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA) UTILIZA_ESTABILIZACAO_BALANCA,"));
    q.Add(QStringLiteral("     NVL(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) VARIACAO_VERIFICACAO_PESO,"));
    // The model name comes from the scale table, or from the header's own BALANCA text when the
    // item names no scale.
    q.Add(QStringLiteral("     NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,"));
    // Without a scale row the routine type is 'G'.
    q.Add(QStringLiteral("     NVL(B.ROTINA, 'G') ROTINA,"));
    // From here the columns come from the header only, whatever item is chosen: readers, pH
    // reader, printing, RFID and classification equipment.
    q.Add(QStringLiteral("     P.UTILIZA_ESTABILIZACAO_BALANCAO,"));
    q.Add(QStringLiteral("     P.PORTA_LEITOR,"));
    q.Add(QStringLiteral("     P.TIPO_LEITOR,"));
    q.Add(QStringLiteral("     P.STRING_INICIO_LEITOR,"));
    q.Add(QStringLiteral("     P.STRING_FIM_LEITOR,"));
    q.Add(QStringLiteral("     P.BITS_SEGUNDOS_LEITOR,"));
    q.Add(QStringLiteral("     P.BITS_DADOS_LEITOR,"));
    q.Add(QStringLiteral("     P.BITS_PARADA_LEITOR,"));
    q.Add(QStringLiteral("     P.PARIDADE_LEITOR,"));
    q.Add(QStringLiteral("     P.CONTROLE_FLUXO_LEITOR,"));
    q.Add(QStringLiteral("     P.ENVIAR_FEEDBACK_LEITOR_SERIAL,"));
    q.Add(QStringLiteral("     P.ATIVA_LEITOR_2,"));
    q.Add(QStringLiteral("     P.PORTA_LEITOR_2,"));
    q.Add(QStringLiteral("     P.TIPO_LEITOR_2,"));
    q.Add(QStringLiteral("     P.STRING_INICIO_LEITOR_2,"));
    q.Add(QStringLiteral("     P.STRING_FIM_LEITOR_2,"));
    q.Add(QStringLiteral("     P.BITS_SEGUNDOS_LEITOR_2,"));
    q.Add(QStringLiteral("     P.BITS_DADOS_LEITOR_2,"));
    q.Add(QStringLiteral("     P.BITS_PARADA_LEITOR_2,"));
    q.Add(QStringLiteral("     P.PARIDADE_LEITOR_2,"));
    q.Add(QStringLiteral("     P.CONTROLE_FLUXO_LEITOR_2,"));
    q.Add(QStringLiteral("     P.ENV_FEEDBACK_LEITOR_SERIAL_2,"));
    q.Add(QStringLiteral("     P.TAMANHO_STRING_LEITOR_2,"));
    q.Add(QStringLiteral("     P.PORTA_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.TIPO_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.BITS_SEGUNDOS_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.BITS_DADOS_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.BITS_PARADA_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.PARIDADE_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.CONTROLE_FLUXO_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.UTILIZA_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.STRING_INICIO_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.STRING_FIM_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.TAMANHO_MEDICAO_PH,"));
    q.Add(QStringLiteral("     P.POSICAO_INICIO_MEDICAO_PH,"));
    q.Add(QStringLiteral("     P.NUMERO_DECIMAIS_MEDICAO_PH,"));
    q.Add(QStringLiteral("     P.TAMANHO_STRING_LEITOR_PH,"));
    q.Add(QStringLiteral("     P.USA_SPOOL_IMPRESSAO_ETIQUETA,"));
    q.Add(QStringLiteral("     P.TERMINAL_SEM_PORTA_SERIAL,"));
    q.Add(QStringLiteral("     P.UTILIZA_RFID,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_UTILIZA,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_CONFIRMACAO_AUTO,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_CARC_INI_STR,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_CARC_FIM_STR,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_PORTA,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_BITS_SEGUNDOS,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_BITS_DADOS,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_BITS_PARADA,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_PARIDADE,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_CONTROLE_FLUXO,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_INICIO_TOUCINHO,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_TAMANHO_TOUCINHO,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_INICIO_LOMBO,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_TAMANHO_LOMBO,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_INICIO_PCM,"));
    q.Add(QStringLiteral("     P.EQUIP_CLAS_TAMANHO_PCM,"));
    q.Add(QStringLiteral("     P.TROCAR_PROD_BALANCA_ZERADA,"));
    q.Add(QStringLiteral("     P.PORTA_IMPRESSORA_1,"));
    q.Add(QStringLiteral("     P.PORTA_IMPRESSORA_2,"));
    q.Add(QStringLiteral("     P.TERMINAL_DIF,"));
    q.Add(QStringLiteral("     P.ID_PARAMETRO_BALANCA,"));
    // Item-only columns: with no item row they are null, and nothing replaces them.
    q.Add(QStringLiteral("     PBI.COMANDO_LEITURA_BALANCA,"));
    q.Add(QStringLiteral("     PBI.PROTOCOLO_CAPTURA_PESO,"));
    q.Add(QStringLiteral("     PBI.COMUNICACAO,"));
    q.Add(QStringLiteral("     PBI.id_parametro_balanca_item,"));
    q.Add(QStringLiteral("     PBI.detectar_porta_serial,"));
    q.Add(QStringLiteral("     PBI.IP,"));
    q.Add(QStringLiteral("     PBI.IP_PORTA,"));
    // Buffer size is 0 when the item leaves it unset; the header has no such column to fall back
    // to.
    q.Add(QStringLiteral("     NVL(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER,"));
    // The weighing-sequence settings fall back to the scale model instead of the header.
    q.Add(QStringLiteral("     NVL(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO) FORMA_ENVIO_PESO,"));
    q.Add(QStringLiteral("     NVL(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM) POSICAO_INICIO_SEQ_PESAGEM,"));
    q.Add(QStringLiteral("     NVL(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM) TAMANHO_SEQ_PESAGEM"));
    // Outer joins in ANSI form: a header without items still yields its row.
    q.Add(QStringLiteral("FROM TERVO_PCP.PARAMETRO_BALANCA P"));
    // With a non-zero ItemBalanca, the WHERE on a PBI column drops header rows that lack that
    // item, so an unknown item id yields no row at all and the reset record.
    q.Add(QStringLiteral("LEFT JOIN TERVO_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA"));
    q.Add(QStringLiteral("LEFT JOIN TERVO_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA"));
    q.Add(QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO"));
    q.Add(QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // A non-zero value picks one item by its id; zero picks the station's default item.
    if (ItemBalanca != 0) {
        q.Add(QStringLiteral("AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA"));
    } else {
        // NVL makes an item with no PADRAO value count as default. It also lets a header with no
        // items pass, since its PBI columns are all null.
        q.Add(QStringLiteral("AND NVL(PBI.PADRAO,1) = 1"));
        // Always true. It keeps ITEM_BALANCA in the text, so the three bindings below apply the
        // same way in both branches.
        q.Add(QStringLiteral("AND :ITEM_BALANCA = :ITEM_BALANCA"));
    }
    q.ParamByName(QStringLiteral("NOME_ESTACAO")) = NomeEstacao;
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")) = CodigoEmpresa;
    q.ParamByName(QStringLiteral("ITEM_BALANCA")) = ItemBalanca;
    q.Open();
    // No row: the record keeps every default of its declaration.
    if (q.IsEmpty())
        return r;
    // Shorthand for reading one column of the current row by name.
    const auto f = [&q](const char *coluna) { return q.FieldByName(QLatin1String(coluna)); };
    r.Parametrizado = true;
    // Flags stored as numbers are true only for exactly 1; 0, 2 or any other value gives false.
    r.ArmazenaBuffer = f("ARMAZENA_BUFFER").AsInteger() == 1;
    // Model name and routine type are stored upper-cased, e.g. 'g' becomes 'G'.
    r.Balanca = f("NOME_MODELO_BALANCA").AsString().toUpper();
    r.TipoRotinaBalanca = f("ROTINA").AsString().toUpper();
    // Port names go through nomeDePorta, so COM3 and com3 end up as one spelling while a device
    // path keeps its case.
    r.PortaComunicacao = nomeDePorta(f("PORTA").AsString());
    r.TempoEspera = qint32(f("SLEEP").AsInteger());
    // Only the first character of each marker column is kept, e.g. "EST" gives "E".
    r.CaracterEstab = f("CARACTER_ESTAB").AsString().left(1);
    r.CaracterOsc = f("CARACTER_ZERADA").AsString().left(1);
    r.MascaraStringPeso = f("MASCARA_STRING_PESO").AsString();
    r.UtilizaEstabilizacaoBalanca = qint32(f("UTILIZA_ESTABILIZACAO_BALANCA").AsInteger());
    r.UtilizaEstabilizacaoBalancao = qint32(f("UTILIZA_ESTABILIZACAO_BALANCAO").AsInteger());
    r.TamanhoBuffer = qint32(f("TAMANHO_BUFFER").AsInteger());
    r.TamanhoString = qint32(f("TAMANHO_STRING").AsInteger());
    r.NumeroDecimais = qint32(f("NUMERO_DECIMAIS").AsInteger());
    r.CaracterInicio = qint32(f("INICIO_STRING").AsInteger());
    r.CaracterFim = qint32(f("FIM_STRING").AsInteger());
    r.PosicoesInicioPeso = qint32(f("POSICOES_PESO").AsInteger());
    r.PosicoesInicioEstab = qint32(f("POSICOES_ESTAB").AsInteger());
    r.QuantidadeVerificacaoPeso = qint32(f("QUANTIDADE_VERIFICACAO_PESO").AsInteger());
    // The cast through qint64 drops the fraction toward zero: 2.9 becomes 2.0 and -2.9 becomes
    // -2.0.
    r.VariacaoVerificacaoPeso = double(qint64(f("VARIACAO_VERIFICACAO_PESO").AsFloat()));
    r.BitsSegundos = qint32(f("BITS_SEGUNDOS").AsInteger());
    r.BitsDados = qint32(f("BITS_DADOS").AsInteger());
    // Stop bits keep their fraction here, so 1.5 stays 1.5.
    r.BitsParada = f("BITS_PARADA").AsFloat();
    // Parity and flow control arrive as screen texts and go through the two converters above.
    r.Paridade = paridadeDoTexto(f("PARIDADE").AsString());
    r.ControleFluxo = controleFluxoDoTexto(f("CONTROLE_FLUXO").AsString());
    r.IntervaloPeso = qint32(f("INTERVALO_PESO").AsInteger());
    r.PortaComunicacaoLeitor = nomeDePorta(f("PORTA_LEITOR").AsString());
    r.TipoLeitor = f("TIPO_LEITOR").AsString();
    r.StringInicioLeitor = f("STRING_INICIO_LEITOR").AsString();
    r.StringFimLeitor = f("STRING_FIM_LEITOR").AsString();
    r.BitsSegundosLeitor = qint32(f("BITS_SEGUNDOS_LEITOR").AsInteger());
    r.BitsDadosLeitor = qint32(f("BITS_DADOS_LEITOR").AsInteger());
    r.BitsParadaLeitor = f("BITS_PARADA_LEITOR").AsFloat();
    r.ParidadeLeitor = paridadeDoTexto(f("PARIDADE_LEITOR").AsString());
    r.ControleFluxoLeitor = controleFluxoDoTexto(f("CONTROLE_FLUXO_LEITOR").AsString());
    r.EnviarFeedBackLeitorSerial = qint32(f("ENVIAR_FEEDBACK_LEITOR_SERIAL").AsInteger());
    // These three come from the item or, failing that, from the scale model, as the SELECT
    // arranges.
    r.FormaEnvioPeso = qint32(f("FORMA_ENVIO_PESO").AsInteger());
    r.PosicaoInicioIndicadorPesagem = qint32(f("POSICAO_INICIO_SEQ_PESAGEM").AsInteger());
    r.TamanhoIndicadorPesagem = qint32(f("TAMANHO_SEQ_PESAGEM").AsInteger());
    r.AtivaLeitor2 = qint32(f("ATIVA_LEITOR_2").AsInteger());
    r.PortaComunicacaoLeitor2 = nomeDePorta(f("PORTA_LEITOR_2").AsString());
    r.TipoLeitor2 = f("TIPO_LEITOR_2").AsString();
    r.StringInicioLeitor2 = f("STRING_INICIO_LEITOR_2").AsString();
    r.StringFimLeitor2 = f("STRING_FIM_LEITOR_2").AsString();
    r.BitsSegundosLeitor2 = qint32(f("BITS_SEGUNDOS_LEITOR_2").AsInteger());
    r.BitsDadosLeitor2 = qint32(f("BITS_DADOS_LEITOR_2").AsInteger());
    r.BitsParadaLeitor2 = f("BITS_PARADA_LEITOR_2").AsFloat();
    r.ParidadeLeitor2 = paridadeDoTexto(f("PARIDADE_LEITOR_2").AsString());
    r.ControleFluxoLeitor2 = controleFluxoDoTexto(f("CONTROLE_FLUXO_LEITOR_2").AsString());
    r.EnviarFeedBackLeitorSerial2 = qint32(f("ENV_FEEDBACK_LEITOR_SERIAL_2").AsInteger());
    r.PortaComunicacaoLeitorPH = nomeDePorta(f("PORTA_LEITOR_PH").AsString());
    r.TipoLeitorPH = f("TIPO_LEITOR_PH").AsString();
    r.BitsSegundosLeitorPH = qint32(f("BITS_SEGUNDOS_LEITOR_PH").AsInteger());
    r.BitsDadosLeitorPH = qint32(f("BITS_DADOS_LEITOR_PH").AsInteger());
    r.BitsParadaLeitorPH = f("BITS_PARADA_LEITOR_PH").AsFloat();
    r.ParidadeLeitorPH = paridadeDoTexto(f("PARIDADE_LEITOR_PH").AsString());
    r.ControleFluxoLeitorPH = controleFluxoDoTexto(f("CONTROLE_FLUXO_LEITOR_PH").AsString());
    r.TerminalPossuiLeitorPH = qint32(f("UTILIZA_LEITOR_PH").AsInteger());
    r.StringInicioLeitorPH = f("STRING_INICIO_LEITOR_PH").AsString();
    r.StringFimLeitorPH = f("STRING_FIM_LEITOR_PH").AsString();
    r.TamanhoMedicaoPH = qint32(f("TAMANHO_MEDICAO_PH").AsInteger());
    r.PosicaoInicioMedicaoPH = qint32(f("POSICAO_INICIO_MEDICAO_PH").AsInteger());
    r.NumeroDecimaisMedicaoPH = qint32(f("NUMERO_DECIMAIS_MEDICAO_PH").AsInteger());
    r.UsaSpoolImpressaoEtiqueta = f("USA_SPOOL_IMPRESSAO_ETIQUETA").AsInteger() == 1;
    r.TerminalSemPortaSerial = qint32(f("TERMINAL_SEM_PORTA_SERIAL").AsInteger());
    r.utilizaRFID = qint32(f("UTILIZA_RFID").AsInteger());
    r.EquipClasConfirmacaoAuto = f("EQUIP_CLAS_CONFIRMACAO_AUTO").AsInteger() == 1;
    r.EquipClasCarcIniStr = f("EQUIP_CLAS_CARC_INI_STR").AsString();
    r.EquipClasCarcFimStr = f("EQUIP_CLAS_CARC_FIM_STR").AsString();
    r.EquipClasPortaComunicacao = nomeDePorta(f("EQUIP_CLAS_PORTA").AsString());
    r.EquipClasBitsSegundos = qint32(f("EQUIP_CLAS_BITS_SEGUNDOS").AsInteger());
    r.EquipClasBitsDados = qint32(f("EQUIP_CLAS_BITS_DADOS").AsInteger());
    r.EquipClasBitsParada = double(qint64(f("EQUIP_CLAS_BITS_PARADA").AsFloat()));
    r.EquipClasParidade = paridadeDoTexto(f("EQUIP_CLAS_PARIDADE").AsString());
    r.EquipClasControleFluxo = controleFluxoDoTexto(f("EQUIP_CLAS_CONTROLE_FLUXO").AsString());
    // Narrowed to qint16, like the remaining numeric columns below.
    r.PosicaoInicialToucinho = qint16(f("EQUIP_CLAS_INICIO_TOUCINHO").AsInteger());
    r.TamanhoToucinho = qint16(f("EQUIP_CLAS_TAMANHO_TOUCINHO").AsInteger());
    r.PosicaoInicialLombo = qint16(f("EQUIP_CLAS_INICIO_LOMBO").AsInteger());
    r.TamanhoLombo = qint16(f("EQUIP_CLAS_TAMANHO_LOMBO").AsInteger());
    r.PosicaoCarneMagra = qint16(f("EQUIP_CLAS_INICIO_PCM").AsInteger());
    r.TamanhoCarneMagra = qint16(f("EQUIP_CLAS_TAMANHO_PCM").AsInteger());
    r.ComandoLeituraPrix = qint16(f("COMANDO_LEITURA_BALANCA").AsInteger());
    // Both protocol fields read the same PROTOCOLO_CAPTURA_PESO column, so they always hold one
    // value.
    r.protocoloBalancaPrix = qint16(f("PROTOCOLO_CAPTURA_PESO").AsInteger());
    r.trocarProdBalancaZerada = qint16(f("TROCAR_PROD_BALANCA_ZERADA").AsInteger());
    r.protocoloCapturaPeso = qint16(f("PROTOCOLO_CAPTURA_PESO").AsInteger());
    r.portaImpressora1 = f("PORTA_IMPRESSORA_1").AsString();
    r.portaImpressora2 = f("PORTA_IMPRESSORA_2").AsString();
    // Communication mode, IP and IP port come from the item only, with no header or model
    // fallback.
    r.balancaComunicacao = f("COMUNICACAO").AsString();
    r.balancaIP = f("IP").AsString();
    r.balancaIpPorta = qint16(f("IP_PORTA").AsInteger());
    r.terminalDIF = qint16(f("TERMINAL_DIF").AsInteger());
    r.detectar_porta_serial = qint16(f("detectar_porta_serial").AsInteger());
    // The identifiers are read as floating point and wrapped in QVariant, so they hold a double,
    // not the int of the declared default.
    r.id_parametro_balanca_item = QVariant(f("id_parametro_balanca_item").AsFloat());
    r.id_parametro_balanca = QVariant(f("ID_PARAMETRO_BALANCA").AsFloat());
    return r;
}

} // namespace tervo
