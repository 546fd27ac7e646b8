<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="pt_BR">
<context>
    <name>tervo::TF_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copiar información técnica</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>tervo::TF_ProcessarContabilizacaoInconsistencia</name>
    <message>
        <source>Inconsistências Contábeis</source>
        <translation>Inconsistencias Contables</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Fechar a tela</source>
        <translation>Cerrar la pantalla</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprime</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Clave</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Especie</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Total: %1</source>
        <translation>Total: %1</translation>
    </message>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Relación de Inconsistencias de Contabilización</translation>
    </message>
    <message>
        <source>Empresa:</source>
        <translation>Empresa:</translation>
    </message>
    <message>
        <source>Período:</source>
        <translation>Período:</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Emisión:</translation>
    </message>
    <message>
        <source>Pag.:</source>
        <translation>Pág.:</translation>
    </message>
</context>
<context>
    <name>tervo::TF_ProducaoAutomatizada</name>
    <message>
        <source>Prévia de um layout de etiqueta com dados de exemplo</source>
        <translation>Vista previa de un diseño de etiqueta con datos de ejemplo</translation>
    </message>
    <message>
        <source>Etiqueta da caixa selecionada: ver e reimprimir</source>
        <translation>Etiqueta de la caja seleccionada: ver y reimprimir</translation>
    </message>
    <message>
        <source>Selecione no monitor uma caixa com número.</source>
        <translation>Seleccione en el monitor una caja con número.</translation>
    </message>
    <message>
        <source>Produção Automática</source>
        <translation>Producción Automática</translation>
    </message>
    <message>
        <source>Produção Automática - Asuan</source>
        <translation>Producción Automática - Asuan</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Producción Automática - Conexión Balanza/Lector Serial</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Línea de Producción</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Fecha de Producción</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Estación de Trabajo</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Leyendas:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>Errores generales</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Caja ya utilizada</translation>
    </message>
    <message>
        <source>- Parar Automação Asuan</source>
        <translation>- Parar Automatización Asuan</translation>
    </message>
    <message>
        <source>Atualiza Informações</source>
        <translation>Actualiza Informaciones</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>Tabla de Errores PLC/ERP</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitorear</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Reiniciar Proceso Automáticamente</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Esperando iniciar el proceso...</translation>
    </message>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Esperando el pesaje...</translation>
    </message>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>Tabla de Errores del PLC / ERP</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>Código DataMatrix</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Descripción del Error</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
</context>
<context>
    <name>tervo::MonitorModel</name>
    <message>
        <source>Registro</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Producto</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Peso Bruto</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Peso Neto</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Cant</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>OP</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Número</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
</context>
<context>
    <name>tervo::TF_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Sí</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>tervo::TF_Preview</name>
    <message>
        <source>Visualização</source>
        <translation>Visualización</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprime</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>Salvar PDF</source>
        <translation>Guardar PDF</translation>
    </message>
    <message>
        <source>Salvar o relatório como PDF</source>
        <translation>Guardar el informe como PDF</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Paginación</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Próxima página</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Ancho de Página</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Página Entera</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Tamaño Normal</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Imprime</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Ir a página ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>%1 página(s)</source>
        <translation>%1 página(s)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Advertência</source>
        <translation>Advertencia</translation>
    </message>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>La fecha/hora del servidor es muy diferente de la del ordenador local.</translation>
    </message>
</context>
<context>
    <name>tervo::TF_EtiquetaCaixa</name>
    <message>
        <source>Etiqueta da caixa %1</source>
        <translation>Etiqueta de la caja %1</translation>
    </message>
    <message>
        <source>borrada, rasgada, enroscou...</source>
        <translation>borrosa, rota, atascada...</translation>
    </message>
    <message>
        <source>Reimprimir</source>
        <translation>Reimprimir</translation>
    </message>
    <message>
        <source>Impressora</source>
        <translation>Impresora</translation>
    </message>
    <message>
        <source>Motivo</source>
        <translation>Motivo</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>A caixa %1 não tem etiqueta no arquivo de etiquetas.</source>
        <translation>La caja %1 no tiene etiqueta en el archivo de etiquetas.</translation>
    </message>
    <message>
        <source>impressa</source>
        <translation>impresa</translation>
    </message>
    <message>
        <source>não impressa: %1</source>
        <translation>no impresa: %1</translation>
    </message>
    <message>
        <source>Caixa %1 · layout %2 · %3 · %4 · %5</source>
        <translation>Caja %1 · diseño %2 · %3 · %4 · %5</translation>
    </message>
    <message>
        <source>O usuário %1 não tem permissão para reimprimir etiquetas nesta estação.</source>
        <translation>El usuario %1 no tiene permiso para reimprimir etiquetas en esta estación.</translation>
    </message>
    <message>
        <source>Informe o motivo da reimpressão.</source>
        <translation>Informe el motivo de la reimpresión.</translation>
    </message>
    <message>
        <source>Reimprimindo em %1...</source>
        <translation>Reimprimiendo en %1...</translation>
    </message>
    <message>
        <source>Etiqueta reimpressa em %1.</source>
        <translation>Etiqueta reimpresa en %1.</translation>
    </message>
    <message>
        <source>Etiqueta não reimpressa: %1</source>
        <translation>Etiqueta no reimpresa: %1</translation>
    </message>
</context>
<context>
    <name>tervo::PainelTotais</name>
    <message>
        <source>Aceitas: %1</source>
        <translation>Aceptadas: %1</translation>
    </message>
    <message>
        <source>Rejeitadas: %1</source>
        <translation>Rechazadas: %1</translation>
    </message>
    <message>
        <source>%1 kg</source>
        <translation>%1 kg</translation>
    </message>
    <message>
        <source>%1 cx/min</source>
        <translation>%1 cj/min</translation>
    </message>
    <message>
        <source>%1 / %2 kg</source>
        <translation>%1 / %2 kg</translation>
    </message>
    <message>
        <source>%1 / %2 cx</source>
        <translation>%1 / %2 cj</translation>
    </message>
    <message>
        <source>OP %1 - %2: %3 (%4%)</source>
        <translation>OP %1 - %2: %3 (%4%)</translation>
    </message>
</context>
<context>
    <name>tervo::TF_PreviaLayout</name>
    <message>
        <source>Prévia do layout de etiqueta</source>
        <translation>Vista previa del diseño de etiqueta</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Diseño</translation>
    </message>
    <message>
        <source>Resolução</source>
        <translation>Resolución</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Nenhum layout ZPL cadastrado.</source>
        <translation>Ningún diseño ZPL registrado.</translation>
    </message>
    <message>
        <source>O SQL do layout não trouxe nenhuma etiqueta para %1.</source>
        <translation>El SQL del diseño no devolvió ninguna etiqueta para %1.</translation>
    </message>
    <message>
        <source>Preenchido com %1 · %2 × %3 pontos a %4 pontos/mm</source>
        <translation>Rellenado con %1 · %2 × %3 puntos a %4 puntos/mm</translation>
    </message>
    <message>
        <source> · %1 etiquetas, a primeira mostrada</source>
        <translation> · %1 etiquetas, se muestra la primera</translation>
    </message>
    <message>
        <source> · tudo desenhado</source>
        <translation> · todo dibujado</translation>
    </message>
    <message>
        <source> · não desenhado: %1</source>
        <translation> · no dibujado: %1</translation>
    </message>
</context>
<context>
    <name>tervo::EtiquetaExemplo</name>
    <message>
        <source>valores da última caixa da linha (%1)</source>
        <translation>valores de la última caja de la línea (%1)</translation>
    </message>
    <message>
        <source>valores de exemplo</source>
        <translation>valores de ejemplo</translation>
    </message>
</context>
</TS>
