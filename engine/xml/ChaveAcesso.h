#pragma once
// The NF-e access key (chave de acesso): 44 digits made of the state, the emission month, the
// emitter's document, model, series, number, emission type and a random numeric code, closed by a
// modulo-11 check digit.

#include <QString>

namespace dfe
{

// Composes the key. A numeric code of 0 or -1 is drawn at random (see GerarCodigoDFe); a code below
// -1 keeps 0 (a document read back with code 00000000).
QString GerarChaveAcesso(int codigoUF, double dataEmissao, const QString &cnpjcpf, int serie, int numero,
                         int tipoEmissao, int codigoNumerico, int modelo = 55);
// The check digit of a string of digits (modulo 11, weights 2..9 from the right).
int GerarDigito(const QString &digitos);
// Numeric code (positions 36-43, 38-43 for model 59) and check digit of a key or an "NFe..." Id.
int ExtrairCodigoChaveAcesso(const QString &chaveOuId);
int ExtrairDigitoChaveAcesso(const QString &chaveOuId);
// 44 digits with a right check digit, a state code, a valid YYMM and a valid CNPJ (or a CPF for the
// series 920 to 969).
bool ValidarChave(const QString &chave);
// Exactly 44 ASCII digits and nothing else: the only form of a key that may become part of a file
// name. Keys read from the host tables or from answers are checked with it before any path is built.
bool ChaveParaArquivo(const QString &chave);
// A random numeric code that is none of the excluded values nor the document number.
int GerarCodigoDFe(int numeroDocumento);
bool ValidarCodigoDFe(int codigo, int numeroDocumento);
// Whether SEFAZ refuses the value as the numeric code of a key (0, repeated digits, runs of digits).
bool CodigoDFeExcluido(int codigo);

} // namespace dfe
