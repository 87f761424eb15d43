#!/usr/bin/python3
# Reads an e-mail with Python's own parser (not the program's) and writes what a mail reader sees:
# OUTDIR/partes.json with the decoded headers, the body's content type and each attachment (name,
# type, size); OUTDIR/corpo.html with the decoded HTML body; OUTDIR/anexos/<n> with each attachment's
# bytes (n = its position, the name is in partes.json).
import email
import email.policy
import json
import os
import sys


def main():
    origem, destino = sys.argv[1], sys.argv[2]
    with open(origem, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    os.makedirs(os.path.join(destino, "anexos"), exist_ok=True)
    r = {
        "subject": str(msg["Subject"]),
        "from": str(msg["From"]),
        "from_addr": msg["From"].addresses[0].addr_spec if msg["From"] else "",
        "from_name": msg["From"].addresses[0].display_name if msg["From"] else "",
        "sender": str(msg["Sender"]) if msg["Sender"] else "",
        "to": [a.addr_spec for a in msg["To"].addresses] if msg["To"] else [],
        "organization": str(msg["Organization"]) if msg["Organization"] else "",
        "date": str(msg["Date"]),
        "message_id": str(msg["Message-ID"]),
        "content_type": msg.get_content_type(),
        "defects": [str(d) for d in msg.defects],
        "anexos": [],
    }
    corpo = msg.get_body(preferencelist=("html",))
    if corpo is not None:
        with open(os.path.join(destino, "corpo.html"), "w", encoding="utf-8") as f:
            f.write(corpo.get_content())
    for i, parte in enumerate(msg.iter_attachments()):
        dados = parte.get_payload(decode=True)
        with open(os.path.join(destino, "anexos", str(i)), "wb") as f:
            f.write(dados)
        r["anexos"].append({"nome": parte.get_filename(), "tipo": parte.get_content_type(), "tamanho": len(dados),
                            "defects": [str(d) for d in parte.defects]})
    with open(os.path.join(destino, "partes.json"), "w", encoding="utf-8") as f:
        json.dump(r, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
