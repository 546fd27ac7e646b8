-- Demonstration plant: a deboning plant with one company, two automatic lines
-- (a Torfresma conveyor on loopback, and a reader-and-scale line), its
-- products, an active production order, unused pre-labels and a ZPL layout.
-- Oracle SQL, run through the station's own SQL layer. :porta_impressora is the
-- label file the demo station prints to.

insert into tervo.config_tervo (id_config_tervo, utiliza_rendimento, utiliza_controle_producao) values (1, 0, 0);
insert into tervo.empresas_permitidas (codigo_empresa, usuario) values (1, null);
insert into tervo.mensagem_erro (id_mensagem_erro, padrao, mensagem) values (1, 'ORA-00001', 'Registro já existe. Verifique os dados informados.');
insert into tervo.mensagem_erro (id_mensagem_erro, padrao, mensagem) values (2, 'ORA-02292', 'Registro em uso por outro cadastro; não pode ser excluído.');
insert into tervo.mensagem_erro (id_mensagem_erro, padrao, mensagem) values (3, 'ORA-01400', 'Campo obrigatório não informado.');
insert into tervo.mensagem_erro (id_mensagem_erro, padrao, mensagem) values (4, 'duplicate key', 'Registro já existe. Verifique os dados informados.');
insert into tervo.mensagem_erro (id_mensagem_erro, padrao, mensagem) values (5, 'UNIQUE constraint failed', 'Registro já existe. Verifique os dados informados.');

insert into tervo_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj, sif)
  values (1, 'Frigorífico Vale Verde Ltda', 'Vale Verde', '12.345.678/0001-90', '4321');

insert into tervo_mat.tipo_movimentacao (codigo_tipo_movimentacao, codigo_especie, descricao) values (10, 'PRD', 'Entrada de produção');
insert into tervo_mat.almoxarifado (codigo_empresa, codigo_almoxarifado, descricao) values (1, 3, 'Câmara de estocagem 1');
insert into tervo_mat.parametro_materiais (codigo_empresa, codigo_almoxarifado, dias_futuros_estoque) values (1, 3, 2);
insert into tervo_mat.material (codigo_material, descricao, codigo_almoxarifado, id_layout_exp) values (500, 'Cortes bovinos resfriados', 3, 1);

insert into tervo_pcp.parametros (codigo_empresa, producao, reprocessamento, reclassificacao, miudos, desossa,
  tara_carretilha, tara_gancheira, imprime_lote_abate_testeira, id_tabela_pcp, utiliza_controle_producao)
  values (1, 10, 11, 12, 13, 14, 0.8, 1.2, 0, null, 0);
insert into tervo_pcp.parametro_numero_etiqueta (codigo_empresa, formato_numero_caixa, imprime_empresa) values (1, '00000000', 1);
insert into tervo_pec.parametros (codigo_empresa, habilitado_ue) values (1, 0);

insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, id_idioma, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
  values (1, 'Etiqueta testeira de caixa (ZPL)', 1, 1, 14,
'select p.codigo_produto, p.descricao descricao_produto, e.razao_social, e.sif,
       :NUMERO_CAIXA numero_caixa, :PESO_LIQUIDO peso_liquido,
       nvl((select max(le.peso + le.tara_total) from tervo_pcp.lote_entrada le
             where le.numero_caixa = :NUMERO_CAIXA and le.cancelado = 0), :PESO_BRUTO) peso_bruto,
       :DATA_PRODUCAO data_producao, :DATA_VALIDADE data_validade,
       nvl((select max(le.quantidade) from tervo_pcp.lote_entrada le
             where le.numero_caixa = :NUMERO_CAIXA and le.cancelado = 0), :QUANTIDADE) quantidade
  from tervo_ven.produto p, tervo_fis.empresa e
 where p.sequencial_produto = :SEQUENCIAL_PRODUTO
   and e.codigo_empresa = :CODIGO_EMPRESA',
'^XA^CI28^PW812^LL609
^FO30,30^A0N,36,36^FD<<RAZAO_SOCIAL>>^FS
^FO30,75^A0N,24,24^FDSIF <<SIF>>^FS
^FO30,120^A0N,48,48^FD<<CODIGO_PRODUTO>> <<DESCRICAO_PRODUTO>>^FS
^FO30,190^A0N,30,30^FDPeso líquido: <<PESO_LIQUIDO>> kg   Peso bruto: <<PESO_BRUTO>> kg^FS
^FO30,235^A0N,30,30^FDProdução: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO30,280^A0N,30,30^FDPeças: <<QUANTIDADE>>^FS
^FO30,330^BY3^BCN,120,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW1218^LL914
^FO45,45^A0N,54,54^FD<<RAZAO_SOCIAL>>^FS
^FO45,112^A0N,36,36^FDSIF <<SIF>>^FS
^FO45,180^A0N,72,72^FD<<CODIGO_PRODUTO>> <<DESCRICAO_PRODUTO>>^FS
^FO45,285^A0N,45,45^FDPeso líquido: <<PESO_LIQUIDO>> kg   Peso bruto: <<PESO_BRUTO>> kg^FS
^FO45,352^A0N,45,45^FDProdução: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO45,420^A0N,45,45^FDPeças: <<QUANTIDADE>>^FS
^FO45,495^BY4^BCN,180,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW2436^LL1828
^FO90,90^A0N,108,108^FD<<RAZAO_SOCIAL>>^FS
^FO90,224^A0N,72,72^FDSIF <<SIF>>^FS
^FO90,360^A0N,144,144^FD<<CODIGO_PRODUTO>> <<DESCRICAO_PRODUTO>>^FS
^FO90,570^A0N,90,90^FDPeso líquido: <<PESO_LIQUIDO>> kg   Peso bruto: <<PESO_BRUTO>> kg^FS
^FO90,704^A0N,90,90^FDProdução: <<DATA_PRODUCAO>>   Validade: <<DATA_VALIDADE>>^FS
^FO90,840^A0N,90,90^FDPeças: <<QUANTIDADE>>^FS
^FO90,990^BY8^BCN,360,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ');

insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, id_idioma, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
  values (2, 'Etiqueta de caixa rejeitada (ZPL)', 1, 1, 14,
'select pa.id_producao_automatica, pa.mensagem_erro, pa.string_plc, to_char(pa.data_criacao, ''DD/MM/YYYY HH24:MI:SS'') registro
  from tervo_pcp.producao_automatica pa
 where pa.id_producao_automatica = to_number(:NUMERO_CAIXA)',
'^XA^CI28^PW812^LL406
^FO30,30^A0N,40,40^FDCAIXA REJEITADA^FS
^FO30,90^A0N,26,26^FB750,4,0,L^FD<<MENSAGEM_ERRO>>^FS
^FO30,220^A0N,24,24^FD<<STRING_PLC>>^FS
^FO30,260^A0N,24,24^FD<<REGISTRO>>  Reg. <<ID_PRODUCAO_AUTOMATICA>>^FS
^XZ',
'^XA^CI28^PW1218^LL609
^FO45,45^A0N,60,60^FDCAIXA REJEITADA^FS
^FO45,135^A0N,39,39^FB1125,4,0,L^FD<<MENSAGEM_ERRO>>^FS
^FO45,330^A0N,36,36^FD<<STRING_PLC>>^FS
^FO45,390^A0N,36,36^FD<<REGISTRO>>  Reg. <<ID_PRODUCAO_AUTOMATICA>>^FS
^XZ',
'^XA^CI28^PW2436^LL1218
^FO90,90^A0N,120,120^FDCAIXA REJEITADA^FS
^FO90,270^A0N,78,78^FB2250,4,0,L^FD<<MENSAGEM_ERRO>>^FS
^FO90,660^A0N,72,72^FD<<STRING_PLC>>^FS
^FO90,780^A0N,72,72^FD<<REGISTRO>>  Reg. <<ID_PRODUCAO_AUTOMATICA>>^FS
^XZ');

insert into tervo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao,
  fornecedor_esteira_automat, utiliza_esteira_automatizada, tipo_processo, codigo_fabrica, desativar_controle_pc_produz,
  permite_selecionar_op, id_layout_pre_etq_erro, imprime_etiqueta_erro, timeout_pesagem, host_automatizacao, port_automatizacao)
  values (1, 1, 'DESOSSA 01 - ESTEIRA TORFRESMA', 1, 3, 'Torfresma', 1, 'D', '7', 0, 0, 2, 1, 3000, '127.0.0.1', 5101);
insert into tervo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao,
  fornecedor_esteira_automat, utiliza_esteira_automatizada, tipo_processo, codigo_fabrica, desativar_controle_pc_produz,
  permite_selecionar_op, id_layout_pre_etq_erro, imprime_etiqueta_erro, timeout_pesagem, host_automatizacao, port_automatizacao)
  values (2, 1, 'EMBALAGEM 02 - LEITOR E BALANÇA', 1, 3, null, 1, 'D', '7', 0, 0, 2, 1, 1500, null, null);
insert into tervo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao,
  fornecedor_esteira_automat, utiliza_esteira_automatizada, tipo_processo, codigo_fabrica, timeout_pesagem)
  values (3, 1, 'MIÚDOS 03 - MANUAL', 1, 3, null, 0, 'M', '7', 0);

-- The Asuan line: its PLC is the simulator of tools/simulador-asuan on loopback port 4841.
insert into tervo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao,
  fornecedor_esteira_automat, utiliza_esteira_automatizada, tipo_processo, codigo_fabrica, desativar_controle_pc_produz,
  permite_selecionar_op, id_layout_pre_etq_erro, imprime_etiqueta_erro, timeout_pesagem, host_automatizacao, port_automatizacao)
  values (9, 1, 'DESOSSA 09 - ESTEIRA ASUAN', 1, 3, 'Asuan', 1, 'D', '7', 0, 0, 2, 1, 3000, null, null);

insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, id_linha_producao) values (1, 'TERVO', 1);
insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, id_linha_producao) values (2, 'TERVO', 2);
insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, id_linha_producao) values (91, 'TERVO', 9);
insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, id_linha_producao)
  select 3, user, 1 from dual where user <> 'TERVO';
insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, id_linha_producao)
  select 4, user, 2 from dual where user <> 'TERVO';
insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, id_linha_producao)
  select 92, user, 9 from dual where user <> 'TERVO';

insert into tervo_pcp.processo (id_processo, descricao_processo) values (1, 'DESOSSA');
insert into tervo_pcp.processo (id_processo, descricao_processo) values (2, 'EMBALAGEM');
insert into tervo_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, id_processo, sequencia,
  pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta, codigo_almoxarifado) values (1, 1, 1, 1, 'A', 'M', 'A', 1, 3);
insert into tervo_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, id_processo, sequencia,
  pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta, codigo_almoxarifado) values (2, 2, 2, 1, 'A', 'M', 'B', 1, 3);
insert into tervo_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, id_processo, sequencia,
  pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta, codigo_almoxarifado) values (9, 9, 1, 1, 'A', 'M', 'A', 1, 3);

insert into tervo_pcp.balanca (id_balanca, descricao_balanca, nome_modelo_balanca, rotina) values (1, 'Toledo 9091 (serial)', 'TOLEDO 9091', 'G');
insert into tervo_pcp.balanca (id_balanca, descricao_balanca, nome_modelo_balanca, rotina) values (2, 'Indicador de rede', 'TOLEDO IND560', 'G');

insert into tervo_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca, armazena_buffer,
  bits_dados, bits_parada, bits_segundos, caracter_estab, controle_fluxo, fim_string, inicio_string, intervalo_peso,
  numero_decimais, paridade, porta, posicoes_estab, posicoes_peso, quantidade_verificacao_peso, sleep, tamanho_string,
  utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao, porta_leitor, tipo_leitor, string_inicio_leitor,
  string_fim_leitor, bits_segundos_leitor, bits_dados_leitor, bits_parada_leitor, paridade_leitor, controle_fluxo_leitor,
  terminal_sem_porta_serial, porta_impressora_1, resolucao_impressora_zebra,
  plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1, plc_tag_write_item1)
  values (1, 1, 'ESTACAO01', 'TOLEDO 9091', 0, 8, 1, 9600, ' ', 'Nenhum', 3, 2, 1, 3, 'Nenhum', 'COM3', 1, 2, 3, 0, 6,
  0, 1, 'COM2', 'S', '', '#13', 9600, 8, 1, 'Nenhum', 'Nenhum', 0, :porta_impressora, '1',
  'OPC', 'opc.tcp://127.0.0.1:4841', 'Esteira.Identificador', 'Esteira.Caixa', 'Esteira.Pronto');
insert into tervo_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, padrao,
  comunicacao, porta, tamanho_buffer, protocolo_captura_peso, detectar_porta_serial)
  values (1, 1, 1, 1, 'S', 'COM3', 0, 0, 0);

insert into tervo_pec.destino_abate (id_destino_abate, descricao, mercado_interno, tipo_destino, utiliza_controle_peca,
  utiliza_separacao_lote) values (1, 'Mercado interno', 1, 'D', 0, 0);
insert into tervo_ven.ordem_venda (id_ordem_venda, id_destino_abate, codigo_cliente) values (9001, 1, 77);

insert into tervo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_empresa, codigo_material,
  permite_peso_padrao, tipo_peso_padrao, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, dias_congelamento,
  tara_producao, codigo_almoxarifado) values (101, '1234', 'PICANHA BOVINA RESFRIADA', 1, 500, 0, null, 24, 25, 'CSO', 90, 0, 0, 3);
insert into tervo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_empresa, codigo_material,
  permite_peso_padrao, tipo_peso_padrao, peso_liquido, peso_bruto, tipo_classificacao, dias_validade, dias_congelamento,
  tara_producao, codigo_almoxarifado) values (102, '2002', 'CONTRA FILÉ BOVINO RESFRIADO', 1, 500, 0, null, 19, 20, 'CSO', 90, 0, 0, 3);
insert into tervo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_empresa, codigo_material,
  permite_peso_padrao, tipo_peso_padrao, peso_liquido, peso_bruto, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo,
  tipo_classificacao, dias_validade, dias_congelamento, tara_producao, codigo_almoxarifado)
  values (103, '3003', 'FRALDINHA BOVINA PESO PADRÃO', 1, 500, 1, 'V', 10, 10.6, 0.3, 0.3, 'CSO', 60, 0, 0, 3);
insert into tervo_ven.produto_pcp (sequencial_produto, id_idioma, descricao) values (101, 14, 'PICANHA BOVINA RESFRIADA');
insert into tervo_ven.produto_pcp (sequencial_produto, id_idioma, descricao) values (102, 14, 'CONTRA FILÉ BOVINO RESFRIADO');
insert into tervo_ven.produto_pcp (sequencial_produto, id_idioma, descricao) values (103, 14, 'FRALDINHA BOVINA PESO PADRÃO');
insert into tervo_ven.embalagem (id_embalagem, sequencial_produto, peso_embalagem, utiliza_embalagem_plastica, peso_embalagem_plastica)
  values (1, 101, 0.55, 0, 0);
insert into tervo_ven.embalagem (id_embalagem, sequencial_produto, peso_embalagem, utiliza_embalagem_plastica, peso_embalagem_plastica)
  values (2, 102, 0.55, 0, 0);
insert into tervo_ven.embalagem (id_embalagem, sequencial_produto, peso_embalagem, utiliza_embalagem_plastica, peso_embalagem_plastica)
  values (3, 103, 0.45, 1, 0.05);

insert into tervo_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, data_programacao, situacao, prioridade, descricao)
  values (1001, 1, 1, trunc(sysdate), 'A', 1, 'OP desossa do dia - linha 01');
insert into tervo_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, data_programacao, situacao, prioridade, descricao)
  values (1002, 1, 2, trunc(sysdate), 'A', 1, 'OP embalagem do dia - linha 02');
insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade,
  id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso,
  limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado)
  values (2001, 1001, 101, 'A', 1, 1, 5000, 'P', 1, 40, 0, 0, 90, 14, 1, 9001, 'P', 3);
insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade,
  id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso,
  limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado)
  values (2002, 1001, 102, 'A', 2, 1, 3000, 'P', 1, 40, 14, 26, 90, 14, 1, 9001, 'P', 3);
insert into tervo_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, data_programacao, situacao, prioridade, descricao)
  values (1009, 1, 9, trunc(sysdate), 'A', 1, 'OP desossa do dia - linha 09');
insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade,
  id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso,
  limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado)
  values (2091, 1009, 101, 'A', 1, 1, 5000, 'P', 1, 40, 0, 0, 90, 14, 1, 9001, 'P', 3);
insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade,
  id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso,
  limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado)
  values (2092, 1009, 102, 'A', 2, 1, 3000, 'P', 1, 40, 14, 26, 90, 14, 1, 9001, 'P', 3);
insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade,
  id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso,
  limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado)
  values (2003, 1002, 103, 'A', 1, 2, 400, 'U', 1, 40, 0, 0, 60, 14, 1, null, 'P', 3);

-- Unused pre-labels: 300 for the conveyor line, 200 for the reader-and-scale line, 300 for the Asuan line.
insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, data_criacao)
  with recursive n(i) as (select 0 from dual union all select i + 1 from n where i < 299)
  select 56789 + i, 'A' || (100000 + i), 1, decode(mod(i, 2), 0, 101, 102), 'N', sysdate from n;
insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, data_criacao)
  with recursive n(i) as (select 0 from dual union all select i + 1 from n where i < 199)
  select 70001 + i, 'B' || (200000 + i), 2, 103, 'N', sysdate from n;

-- A legacy layout built field by field (records of fields, formatted by the
-- database): point an order item at it to print boxes with it.
insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, id_idioma, sql)
  values (3, 'Etiqueta de caixa (layout antigo por campos)', 0, 1, 14,
'select p.codigo_produto, p.descricao, :PESO_LIQUIDO peso, :DATA_PRODUCAO data_producao, :NUMERO_CAIXA numero_caixa
  from tervo_ven.produto p
 where p.sequencial_produto = :SEQUENCIAL_PRODUTO');
insert into tervo_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) values (31, 3, 1, 0);
insert into tervo_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) values (32, 3, 2, 0);
insert into tervo_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) values (33, 3, 3, 1);
insert into tervo_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) values (34, 3, 4, 0);
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (311, 31, 1, 'Início', 'C', '^XA^CI27');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (321, 32, 1, 'Posição', 'C', '^FO30,30^A0N,40,40^FD');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (322, 32, 2, 'Produto', 'V', 'CODIGO_PRODUTO');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (323, 32, 3, 'Separador', 'C', ' - ');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (324, 32, 4, 'Descrição', 'V', 'DESCRICAO');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (325, 32, 5, 'Fim', 'C', '^FS');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, tamanho, conteudo)
  values (331, 33, 1, 'Posição', 'C', 21, '^FO30,90^A0N,30,30^FD');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, formato, tamanho, conteudo)
  values (332, 33, 2, 'Peso', 'V', 'FM9990D000', 10, 'PESO');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, tamanho, conteudo)
  values (333, 33, 3, 'Unidade', 'C', 4, 'kg');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, formato, tamanho, conteudo, elimina_espaco_vazio)
  values (334, 33, 4, 'Produção', 'V', 'DD/MM/YYYY', 10, 'DATA_PRODUCAO', 1);
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, tamanho, conteudo)
  values (335, 33, 5, 'Fim', 'C', 3, '^FS');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (341, 34, 1, 'Código de barras', 'C', '^FO30,140^BY3^BCN,100,Y,N,N^FD');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (342, 34, 2, 'Caixa', 'V', 'NUMERO_CAIXA');
insert into tervo_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, conteudo)
  values (343, 34, 3, 'Fim', 'C', '^FS^XZ');

-- For callers that validate their labels: the lot the demo order produces,
-- and a ZPL layout that shows the order, its lot and the box's lot entry.
insert into tervo_pcp.parametro_lote (id_parametro_lote, numero_lote, operacao_lote, descricao) values (1, 1, 'P', 'Lote 1');
insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, id_idioma, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
  values (4, 'Etiqueta testeira validada (ZPL)', 1, 1, 14,
'select l.id_lote_entrada, l.numero_caixa, p.codigo_produto, :ID_TABELA_PCP id_tabela_pcp, :NUMERO_LOTE numero_lote
  from tervo_pcp.lote_entrada l, tervo_ven.produto p
 where l.numero_caixa = :NUMERO_CAIXA
   and p.sequencial_produto = l.sequencial_produto',
'^XA^CI28^PW812^LL406
^FO30,30^A0N,36,36^FDOP <<ID_TABELA_PCP>>  Lote <<NUMERO_LOTE>>^FS
^FO30,80^A0N,30,30^FD<<CODIGO_PRODUTO>>  Lançamento <<ID_LOTE_ENTRADA>>^FS
^FO30,130^BY3^BCN,100,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW1218^LL609
^FO45,45^A0N,54,54^FDOP <<ID_TABELA_PCP>>  Lote <<NUMERO_LOTE>>^FS
^FO45,120^A0N,45,45^FD<<CODIGO_PRODUTO>>  Lançamento <<ID_LOTE_ENTRADA>>^FS
^FO45,195^BY4^BCN,150,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW2436^LL1218
^FO90,90^A0N,108,108^FDOP <<ID_TABELA_PCP>>  Lote <<NUMERO_LOTE>>^FS
^FO90,240^A0N,90,90^FD<<CODIGO_PRODUTO>>  Lançamento <<ID_LOTE_ENTRADA>>^FS
^FO90,390^BY8^BCN,300,Y,N,N^FD<<NUMERO_CAIXA>>^FS
^XZ');

-- A slaughter-lot label: one label per slaughter lot the box's pieces come from.
insert into tervo_ven.layout_exp (id_layout_exp, descricao, novo_layout, ativo, id_idioma, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi)
  values (5, 'Etiqueta de lote de abate (ZPL)', 1, 1, 14,
'select a.id_lote_abate, a.quantidade_peca, l.numero_caixa
  from tervo_pcp.lote_entrada l, tervo_pcp.lote_entrada_lote_abate a
 where l.numero_caixa = :NUMERO_CAIXA
   and a.id_lote_entrada = l.id_lote_entrada
 order by a.id_lote_abate',
'^XA^CI28^PW812^LL203
^FO30,30^A0N,36,36^FDLote de abate <<ID_LOTE_ABATE>>: <<QUANTIDADE_PECA>> peças^FS
^FO30,80^A0N,30,30^FDCaixa <<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW1218^LL305
^FO45,45^A0N,54,54^FDLote de abate <<ID_LOTE_ABATE>>: <<QUANTIDADE_PECA>> peças^FS
^FO45,120^A0N,45,45^FDCaixa <<NUMERO_CAIXA>>^FS
^XZ',
'^XA^CI28^PW2436^LL609
^FO90,90^A0N,108,108^FDLote de abate <<ID_LOTE_ABATE>>: <<QUANTIDADE_PECA>> peças^FS
^FO90,240^A0N,90,90^FDCaixa <<NUMERO_CAIXA>>^FS
^XZ');

-- Cold-store shelves of product 1234 for callers that allocate shelf slots.
insert into tervo_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) values (1, 1, 1, 101);
insert into tervo_pcp.prateleira (id_prateleira, numero_prateleira, corredor, sequencial_produto) values (2, 2, 1, 101);
insert into tervo_pcp.item_prateleira (id_item_prateleira, id_prateleira, ordem)
  with recursive n(i) as (select 1 from dual union all select i + 1 from n where i < 10)
  select (p.id_prateleira * 100) + n.i, p.id_prateleira, n.i from n, tervo_pcp.prateleira p;
insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, data_criacao)
  with recursive n(i) as (select 0 from dual union all select i + 1 from n where i < 299)
  select 80001 + i, 'C' || (300000 + i), 9, decode(mod(i, 2), 0, 101, 102), 'N', sysdate from n;
