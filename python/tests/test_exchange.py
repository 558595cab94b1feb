"""Standard minutiae records and NBIS xyt text from Python."""

import pytest

import zentrova


@pytest.mark.parametrize("export, load", [
    (zentrova.Template.to_iso, zentrova.Template.from_iso),
    (zentrova.Template.to_ansi, zentrova.Template.from_ansi),
])
def test_records_round_trip_and_match_at_every_level(sample_templates, export, load):
    for name, template in sample_templates.items():
        record = export(template)
        assert record[:8] == b"FMR\0 20\0", name
        back = load(record)
        assert back.minutiae[["x", "y", "kind"]].tolist() == \
            template.minutiae[["x", "y", "kind"]].tolist(), name
        turned = (back.minutiae["direction"].astype(int)
                  - template.minutiae["direction"] + 540) % 360 - 180
        assert abs(turned).max() <= 1, name
        assert all(zentrova.match(template, back, level).matched for level in range(5)), name


def test_xyt_text_counts_rows_from_the_bottom(sample_templates):
    template = sample_templates["finger1_1"]
    lines = [list(map(int, line.split())) for line in template.to_xyt().splitlines()]
    assert len(lines) == len(template.minutiae)
    for (x, y, theta, quality), m in zip(lines, template.minutiae):
        assert (x, y, theta) == (m["x"], 320 - m["y"], m["direction"])
        assert quality == max(1, 100 - m["deviation"])


@pytest.mark.parametrize("record, code", [
    (b"FMX\0 20\0" + bytes(40), zentrova.RECORD_BAD_MAGIC),
    (b"FMR\0 20\0" + bytes(4), zentrova.RECORD_BAD_LENGTH),
])
def test_malformed_records_raise_their_code(record, code):
    with pytest.raises(zentrova.ZentrovaError) as caught:
        zentrova.Template.from_iso(record)
    assert caught.value.code == code


def test_command_line_export_and_import(sample_templates, cli, tmp_path):
    import subprocess
    from conftest import SAMPLES

    template = sample_templates["finger3_1"]
    for fmt, load in (("iso", zentrova.Template.from_iso), ("ansi", zentrova.Template.from_ansi)):
        record, back = tmp_path / f"r.{fmt}", tmp_path / f"{fmt}.bin"
        subprocess.run([cli, "export", "--format", fmt, str(SAMPLES / "finger3_1.pgm"),
                        str(record)], check=True, capture_output=True)
        assert record.read_bytes() == getattr(template, f"to_{fmt}")()
        subprocess.run([cli, "import", "--format", fmt, str(record), str(back)], check=True,
                       capture_output=True)
        assert zentrova.Template(back.read_bytes()) == load(record.read_bytes())
    xyt = tmp_path / "t.xyt"
    subprocess.run([cli, "export", "--format", "xyt", str(back), str(xyt)], check=True,
                   capture_output=True)
    assert xyt.read_text() == zentrova.Template(back.read_bytes()).to_xyt()

    # An ANSI record read as ISO: refused with the reason, nothing written.
    refused = subprocess.run([cli, "import", "--format", "iso", str(tmp_path / "r.ansi"),
                              str(tmp_path / "no.bin")], capture_output=True, text=True)
    assert refused.returncode == 2
    assert "length" in refused.stderr
    assert not (tmp_path / "no.bin").exists()
