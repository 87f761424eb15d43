// motornfe certificado importar | listar: the user's certificate store ($XDG_DATA_HOME/Quintara/certs/My).
// With --chaveiro the import also keeps the password in the desktop keyring, where the engine looks first.
#include "Comandos.h"
#include "SenhaTerminal.h"

#include "engine/security/ChaveiroCertificados.h"
#include "engine/security/RepositorioCertificados.h"

#include <QFile>

namespace
{

QString PastaStoreUsuario()
{
    return RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QStringLiteral("My"));
}

int Importar(const QStringList &args)
{
    QString erro;
    const auto a = Argumentos::Ler(args, {QStringLiteral("--senha-arquivo")}, &erro, {QStringLiteral("--chaveiro")});
    if (!a)
        return Falha(erro);
    if (a->Posicionais().size() != 1)
        return Falha(QStringLiteral("Uso: motornfe certificado importar ARQUIVO.pfx [--senha-arquivo F] [--chaveiro]"));
    const bool chaveiro = a->Tem(QStringLiteral("--chaveiro"));
    if (chaveiro && !ChaveiroCertificados::Disponivel())
        return Falha(
            QStringLiteral("Nenhum chaveiro da sessão (GNOME Keyring, KWallet) disponível para guardar a senha"));
    const QString arquivo = a->Posicionais().first();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return Falha(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado"));
    const QByteArray dados = f.readAll();
    const auto senha =
        ObterSenha(a->Opcao(QStringLiteral("--senha-arquivo")), QStringLiteral("Senha do certificado: "), &erro);
    if (!senha)
        return Falha(erro);
    RepositorioCertificados store(PastaStoreUsuario());
    const QString serie = store.Importar(dados, *senha);
    if (chaveiro && !ChaveiroCertificados::Guardar(serie, *senha, &erro))
        return Falha(QStringLiteral("Certificado importado, mas a senha não foi guardada no chaveiro da sessão: ") +
                     erro);
    Escrever(serie + QLatin1Char('\n'));
    return 0;
}

int Listar(const QStringList &args)
{
    if (!args.isEmpty())
        return Falha(QStringLiteral("Uso: motornfe certificado listar"));
    RepositorioCertificados store(PastaStoreUsuario());
    QString texto;
    for (const TDadosCertificado &c : store.Listar()) {
        // Every entry of the folder store is a PKCS#12 file: a software key (A1).
        texto += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                     .arg(c.NumeroSerie, c.CNPJ.isEmpty() ? QStringLiteral("-") : c.CNPJ,
                          c.DataVenc.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("A1"), c.SubjectName());
    }
    Escrever(texto);
    return 0;
}

const RegistroComando importar{"certificado importar",
                               "certificado importar ARQUIVO.pfx [--senha-arquivo F] [--chaveiro]",
                               "Importa um certificado A1 (PKCS#12) no repositório do usuário e mostra o número de "
                               "série; com --chaveiro a senha fica guardada no chaveiro da sessão.",
                               Importar};
const RegistroComando listar{"certificado listar", "certificado listar",
                             "Lista os certificados do repositório: série, CNPJ, validade, tipo e titular.", Listar};

} // namespace
