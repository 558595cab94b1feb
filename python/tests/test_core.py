"""The Python module over the C interface: extraction, comparison, enrolment,
search order, DES and the decoded template fields."""

import json
import os
import pathlib
import re
import subprocess
import sys

import numpy as np
import pytest

import zentrova
from conftest import ROOT, SAMPLES


def test_extract_gives_the_command_line_template_and_leaves_the_image(sample_images, cli,
                                                                      tmp_path):
    for name, image in sample_images.items():
        before = image.copy()
        template = zentrova.extract(image)
        out = tmp_path / f"{name}.bin"
        subprocess.run([cli, "extract", str(SAMPLES / f"{name}.pgm"), "-o", str(out)], check=True,
                       capture_output=True)
        assert template.data == out.read_bytes(), name
        assert np.array_equal(image, before), name
        assert zentrova.extract(image.tobytes()) == template, name


@pytest.mark.parametrize("image, error", [
    (np.zeros((320, 280), np.uint16), "uint8"),
    (np.zeros((320, 280, 3), np.uint8), "2-D"),
    (b"\0" * 100, "89600 bytes"),
])
def test_extract_refuses_what_is_no_gray_image(image, error):
    with pytest.raises(ValueError, match=error):
        zentrova.extract(image)
    with pytest.raises(TypeError, match="not an image"):
        zentrova.extract(12)


def test_extract_of_a_blank_image_is_rejected_with_its_code():
    with pytest.raises(zentrova.ExtractionRejected) as caught:
        zentrova.extract(np.full((320, 280), 255, np.uint8))
    assert caught.value.code == zentrova.REJECTED


def test_template_fields_decode_from_known_bytes():
    plain = bytearray(480)
    plain[0:6] = (3).to_bytes(2, "little") + (147).to_bytes(2, "little") + (2).to_bytes(2, "little")
    plain[6:18] = b"".join(v.to_bytes(2, "little", signed=True) for v in (130, 131, 86, 40, 200, -1))
    plain[20:24] = (55).to_bytes(2, "little") + (2).to_bytes(2, "little")
    plain[24:32] = bytes([156, 0, 110, 0, 21, 0x40 | 54]) + (359).to_bytes(2, "little")
    plain[32:40] = bytes([8, 1, 12, 1, 255, 63]) + (0).to_bytes(2, "little")
    template = zentrova.Template.from_plain(plain)

    assert template.plain == bytes(plain)
    assert template.data == zentrova.scramble(plain) != bytes(plain)
    assert (template.pattern_class, template.ridge_density, template.ridge_spacing) == (3, 147, 55)
    assert template.singular_points.tolist() == [(130, 131, 86), (40, 200, -1)]
    assert template.minutiae.tolist() == [(156, 110, 359, 1, 21, 54), (264, 268, 0, 0, 255, 63)]


def test_template_counts_past_the_record_are_clamped():
    plain = bytearray(480)
    plain[4] = 7  # singular-point count past 2
    plain[22] = 200  # minutia count past 57
    template = zentrova.Template.from_plain(plain)
    assert len(template.singular_points) == 2 and len(template.minutiae) == 57
    with pytest.raises(ValueError):
        zentrova.Template(b"\0" * 479)


def _template_files(tmp_path, *templates):
    """The templates written to files in tmp_path; their paths as strings."""
    paths = []
    for i, template in enumerate(templates):
        paths.append(tmp_path / f"{i}.bin")
        paths[-1].write_bytes(template.data)
    return [str(p) for p in paths]


def test_match_gives_the_decision_and_the_command_line_score(sample_templates, cli, tmp_path):
    a, b, other = (sample_templates[n] for n in ("finger1_1", "finger1_2", "finger2_1"))
    for first, second in ((a, b), (a, other)):
        paths = _template_files(tmp_path, first, second)
        printed = subprocess.run([cli, "match", *paths],
                                 capture_output=True, text=True).stdout
        score = int(re.search(r"score (-?\d+)", printed).group(1))
        result = zentrova.match(first, second)
        assert result.score == score
        assert result.matched == (result.code == 1) == (": match " in printed)
    assert zentrova.match(a, b).matched and not zentrova.match(a, other).matched
    # The level only moves the threshold, never the score.
    scores = {zentrova.match(a, b, level).score for level in range(5)}
    assert len(scores) == 1


def test_explain_match_gives_the_command_line_terms(sample_templates, cli, tmp_path):
    a, b, other = (sample_templates[n] for n in ("finger1_1", "finger1_2", "finger2_1"))
    for first, second in ((a, b), (a, other)):
        paths = _template_files(tmp_path, first, second)
        printed = json.loads(subprocess.run([cli, "match", "--explain", "--json", *paths],
                                            capture_output=True, text=True).stdout)
        result, terms = zentrova.explain_match(first, second)
        assert result == zentrova.match(first, second)
        assert printed["score"] == terms["score"] == result.score
        for name, value in printed["terms"].items():
            if name != "stop_text":
                assert terms[name] == value, name
    _, genuine = zentrova.explain_match(a, b)
    assert genuine["stop"] in (0, 9) and genuine["base"] >= genuine["score"] > 0


def test_match_raises_on_an_invalid_template(sample_templates):
    bad = bytearray(480)
    bad[22] = 58  # minutia count past the limit
    with pytest.raises(zentrova.ZentrovaError) as caught:
        zentrova.match(sample_templates["finger1_1"], zentrova.Template.from_plain(bad))
    assert caught.value.code == zentrova.INVALID


def test_enrol_merges_three_impressions_and_refuses_three_fingers(sample_templates):
    merged = zentrova.enrol(*(sample_templates[f"finger1_{i}"] for i in (1, 2, 3)))
    for i in (1, 2, 3):
        assert zentrova.match(merged, sample_templates[f"finger1_{i}"]).matched
    with pytest.raises(zentrova.ZentrovaError) as caught:
        zentrova.enrol(*(sample_templates[f"finger{i}_1"] for i in (1, 2, 3)))
    assert caught.value.code == zentrova.INVALID


def test_sorted_index_is_a_permutation_and_refuses_bad_keys(sample_templates):
    gallery = list(sample_templates.values())
    order = zentrova.sorted_index(gallery[0], gallery)
    assert sorted(order.tolist()) == list(range(len(gallery)))
    assert zentrova.sorted_index(gallery[0], b"".join(t.data for t in gallery)).tolist() == \
        order.tolist()
    assert zentrova.sorted_index(gallery[0], []).tolist() == []
    bad = bytearray(gallery[1].plain)
    bad[4] = 3  # singular-point count outside 0..2
    with pytest.raises(zentrova.ZentrovaError) as caught:
        zentrova.sorted_index(gallery[0], [gallery[0], zentrova.Template.from_plain(bad)])
    assert caught.value.code == zentrova.BAD_GALLERY


def test_des_helpers_follow_the_standard_vector_and_round_trip():
    key = bytes.fromhex("133457799BBCDFF1")
    cipher = zentrova.des_encode1(bytes.fromhex("0123456789ABCDEF"), key)
    assert cipher == bytes.fromhex("85E813540F0AB405")
    assert zentrova.des_decode(cipher, key) == (bytes.fromhex("0123456789ABCDEF"), 8)
    assert zentrova.des_decode(zentrova.des_encode0(b"abc", key), key) == \
        (b"abc" + b"\xfa" * 5, 3)
    with pytest.raises(ValueError):
        zentrova.des_encode1(b"short", key)


def test_library_version_is_the_header_version():
    header = (ROOT / "include" / "zentrova" / "version.h").read_text()
    expected = tuple(int(re.search(rf"ZENTROVA_VERSION_{part} (\d+)", header).group(1))
                     for part in ("MAJOR", "MINOR", "PATCH"))
    assert zentrova.library_version() == expected


def test_identify_gives_the_sequential_answer_with_scores(sample_templates):
    gallery = [sample_templates[n] for n in ("finger2_1", "finger3_1", "finger1_2", "finger1_3")]
    probe = sample_templates["finger1_1"]
    # What an application gets from the search order and one comparison at a time.
    expected = next((int(i) for i in zentrova.sorted_index(probe, gallery)
                     if zentrova.match(probe, gallery[i]).matched), None)
    assert expected in (2, 3)
    for threads in (1, 0):
        assert zentrova.identify(probe, gallery, threads=threads).index == expected
    found = zentrova.identify(probe, gallery, level=4, with_scores=True)
    assert found.scores.tolist() == [zentrova.match(probe, t, 4).score for t in gallery]
    assert zentrova.identify(probe, gallery[:2]) == (None, None)
    with pytest.raises(zentrova.ZentrovaError) as caught:
        zentrova.identify(zentrova.Template.from_plain(b"\0" * 22 + b"\x3a" + b"\0" * 457),
                          gallery)
    assert caught.value.code == zentrova.INVALID


def test_the_module_namespace_holds_its_own_names_only():
    import types

    public = {n for n in dir(zentrova) if not n.startswith("_")}
    parts = {n for n in public if isinstance(getattr(zentrova, n), types.ModuleType)}
    assert all(getattr(zentrova, n).__name__ == f"zentrova.{n}" for n in parts)
    assert public - parts == set(zentrova.__all__)
    assert len(zentrova.__all__) == len(set(zentrova.__all__))
    assert not {"ctypes", "collections", "np", "numpy"} & public


def test_the_library_is_found_in_the_order_documented(tmp_path):
    from conftest import INSTALLED

    loaded = zentrova._native.library().zentrova_path
    if os.environ.get("ZENTROVA_LIBRARY"):
        assert loaded == os.environ["ZENTROVA_LIBRARY"]
    elif INSTALLED:
        # pip install of a checkout with a build carries the library beside the package.
        assert pathlib.Path(loaded).parent == pathlib.Path(zentrova.__file__).parent
    # A library named explicitly is never second-guessed.
    missing = tmp_path / "libzentrova.so"
    package_parent = str(pathlib.Path(zentrova.__file__).parents[1])
    run = subprocess.run([sys.executable, "-c", "import zentrova; zentrova.library_version()"],
                         env={**os.environ, "ZENTROVA_LIBRARY": str(missing),
                              "PYTHONPATH": package_parent},
                         capture_output=True, text=True)
    assert run.returncode != 0 and str(missing) in run.stderr
