#pragma once
// Root of the program's exception family. Each class reports its own name (the texts the run log
// writes are "Ocorreu um erro do tipo " + className() + ...) and carries a Portuguese message.

#include <QString>

#include <exception>
#include <string>

class Excecao : public std::exception
{
public:
    explicit Excecao(QString mensagem) : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toStdString()) {}
    ~Excecao() override = default;

    const QString &mensagem() const { return m_mensagem; }
    virtual QString className() const { return QStringLiteral("Exception"); }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_mensagem;
    std::string m_utf8;
};

#define RAVENDO_EXCECAO(Nome, Base)                                                                                    \
    class Nome : public Base                                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        QString className() const override { return QStringLiteral(#Nome); }                                           \
    }

// A text that is not a number, a date or a value of the expected kind.
RAVENDO_EXCECAO(EConvertError, Excecao);
// A failure of the host database (connection, query, table).
RAVENDO_EXCECAO(EDatabaseError, Excecao);
// A failure reading or writing a file or folder.
RAVENDO_EXCECAO(EInOutError, Excecao);
