// Ravendo: the NF-e module of the Orvo suite. No parameters: interactive mode; an order key and a
// user key: external-call mode (issue that order and end). RAVENDO_RESPONDEDOR selects a scripted
// message responder for unattended runs (see app/uRespondedorRoteiro.h).
#include "app/RespondedorQt.h"
#include "app/uPrograma.h"
#include "app/uRespondedorRoteiro.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // File names and archive entries with accents need a UTF-8 C library locale, whatever LANG says.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    QString erro;
    std::unique_ptr<RespondedorRoteiroArquivo> roteiro = CriaRespondedorDoAmbiente(&erro);
    if (!erro.isEmpty()) {
        std::fprintf(stderr, "Ravendo: %s\n", erro.toUtf8().constData());
        return 2;
    }
    RespondedorQt respondedorQt;
    if (roteiro)
        DefineRespondedor(roteiro.get());
    else
        DefineRespondedor(&respondedorQt);

    const int codigo = ExecutaPrograma(app.arguments().mid(1));
    DefineRespondedor(nullptr);
    return codigo;
}
