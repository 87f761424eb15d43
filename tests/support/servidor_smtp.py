#!/usr/bin/python3
# An SMTP server for the tests, on 127.0.0.1 only, on ports the kernel picks. Four listeners:
#   plain     no TLS offered, AUTH (LOGIN, PLAIN) required in clear
#   starttls  STARTTLS offered, AUTH only after it (LOGIN only), required
#   smtps     implicit TLS, AUTH (LOGIN, PLAIN) required
#   outra     implicit TLS with a certificate from a CA nobody trusts, AUTH required
# Every AUTH attempt is appended to DIR/auth.jsonl (listener, mechanism, login, password, accepted);
# every message to DIR/mensagens/NNNN.eml with DIR/mensagens/NNNN.json (listener, envelope, login).
# A password that contains "errada" is refused. Prints "READY plain=P starttls=S smtps=T outra=U" when
# listening; ends on SIGTERM (printing "STOPPED") or after --max-seconds.
import argparse
import asyncio
import json
import os
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--outra-cert", required=True)
    p.add_argument("--outra-key", required=True)
    p.add_argument("--max-seconds", type=float, default=1800)
    a = p.parse_args()
    os.makedirs(os.path.join(a.dir, "mensagens"), exist_ok=True)
    asyncio.run(servir(a))


def contexto(cert, key):
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    return ctx


class Registro:
    def __init__(self, pasta):
        self.pasta = pasta
        self.n = 0

    def auth(self, ouvinte, mecanismo, login, senha, aceito):
        linha = {"ouvinte": ouvinte, "mecanismo": mecanismo, "login": login, "senha": senha, "aceito": aceito}
        with open(os.path.join(self.pasta, "auth.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps(linha, ensure_ascii=False) + "\n")

    def mensagem(self, ouvinte, envelope, login):
        self.n += 1
        base = os.path.join(self.pasta, "mensagens", "%04d" % self.n)
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content)
        meta = {"ouvinte": ouvinte, "mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos, "login": login}
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(meta, f, ensure_ascii=False)
        os.rename(base + ".eml.tmp", base + ".eml")
        os.rename(base + ".json.tmp", base + ".json")


class Tratador:
    def __init__(self, registro, ouvinte):
        self.registro = registro
        self.ouvinte = ouvinte

    async def handle_DATA(self, server, session, envelope):
        login = None
        if isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8", "replace")
        self.registro.mensagem(self.ouvinte, envelope, login)
        return "250 OK"


def autenticador(registro, ouvinte):
    def f(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            registro.auth(ouvinte, mechanism, None, None, False)
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode("utf-8", "replace")
        senha = auth_data.password.decode("utf-8", "replace")
        aceito = "errada" not in senha
        registro.auth(ouvinte, mechanism, login, senha, aceito)
        return AuthResult(success=aceito, handled=False, auth_data=auth_data)

    return f


async def servir(a):
    loop = asyncio.get_running_loop()
    registro = Registro(a.dir)
    ctx = contexto(a.cert, a.key)
    ctx_outra = contexto(a.outra_cert, a.outra_key)
    abertas = set()

    def fabrica(ouvinte, **kw):
        def criar():
            smtp = SMTP(Tratador(registro, ouvinte), hostname="localhost", auth_required=True,
                        authenticator=autenticador(registro, ouvinte), **kw)
            return smtp

        return criar

    ouvintes = [
        ("plain", fabrica("plain", auth_require_tls=False), None),
        ("starttls", fabrica("starttls", tls_context=ctx, auth_require_tls=True, auth_exclude_mechanism=["PLAIN"]),
         None),
        # aiosmtpd cannot see a TLS layer below it: AUTH must be allowed "without" TLS here, or it is never
        # offered and the client goes on unauthenticated.
        ("smtps", fabrica("smtps", auth_require_tls=False), ctx),
        ("outra", fabrica("outra", auth_require_tls=False), ctx_outra),
    ]
    servidores = []
    portas = []
    for nome, criar, ssl_ctx in ouvintes:
        srv = await loop.create_server(criar, "127.0.0.1", 0, ssl=ssl_ctx, ssl_handshake_timeout=10 if ssl_ctx else None)
        servidores.append(srv)
        portas.append("%s=%d" % (nome, srv.sockets[0].getsockname()[1]))

    fim = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, fim.set)
    loop.add_signal_handler(signal.SIGINT, fim.set)
    print("READY " + " ".join(portas), flush=True)
    try:
        await asyncio.wait_for(fim.wait(), timeout=a.max_seconds)
    except asyncio.TimeoutError:
        pass
    for srv in servidores:
        srv.close()
    for srv in servidores:
        try:
            await asyncio.wait_for(srv.wait_closed(), timeout=2)
        except asyncio.TimeoutError:
            pass
    print("STOPPED", flush=True)


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # the fixture reads stderr
        print("servidor_smtp: %s" % e, file=sys.stderr)
        sys.exit(1)
