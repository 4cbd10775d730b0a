#!/usr/bin/env python3
"""Writes idna-python.json: hosts and what Python's built-in idna codec (IDNA 2003) makes of them.

Run by hand when the cases change; the test reads the committed table. Only hosts that pass
Python's codec and the STD3 rules are listed (Python's codec does not apply STD3 rules and
refuses unassigned code points, so those cases live in the test's own table)."""
import json
import os

TO_ASCII = [
    "bücher.example", "münchen.de", "例え.テスト", "пример.испытание", "ÄÖÜ.com", "straße.de",
    "ﬁ.example", "café.fr", "δοκιμή", "مثال.إختبار", "Bücher。example", "www.日本語．jp",
    "a.b.c", "EXAMPLE.com", "xn--bcher-kva.example", "ǅ.x", "ⅷ.com", "ｆｕｌｌｗｉｄｔｈ.jp",
    "ex\u00ADample.com", "i\u0307.tr", "𝒜𝒷𝒸.org", "ৎ.bd", "한국어.kr", "ÿ.fr",
    "bücher.example.", "a" * 63 + ".com", "ü" * 50 + ".de",
]
TO_UNICODE = [
    "xn--bcher-kva.example", "xn--mnchen-3ya.de", "xn--r8jz45g.xn--zckzah",
    "xn--e1afmkfd.xn--80akhbyknj4f", "plain.example", "xn--mgbh0fb.xn--kgbechtv",
    "www.xn--wgv71a119e.jp", "xn--jxalpdlp", "xn--abc-.x", "xn--d-toa.x",
    "xn--bcher-kva.xn--bcher-kva.", "xn--zz.example",
]

rows = []
for host in TO_ASCII:
    rows.append({"direction": "ascii", "input": host, "output": host.encode("idna").decode("ascii")})
for host in TO_UNICODE:
    try:
        out = host.encode("ascii").decode("idna")
        rows.append({"direction": "unicode", "input": host, "output": out})
    except UnicodeError:
        pass  # Python refuses the whole host; per-label behaviour is tested by hand.

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "idna-python.json"), "w", encoding="utf-8") as f:
    json.dump(rows, f, ensure_ascii=False, indent=1)
    f.write("\n")
