"""The search object from Python: identification and duplicate search with
progress, stopping and closing; and the whole way from an FVC original read
with PIL to its duplicates."""

import subprocess
import threading

import numpy as np
import pytest
from PIL import Image

import zentrova
from zentrova import gallery as zg
from gallery_fixtures import DATA


@pytest.fixture(scope="module")
def gallery(sample_templates):
    """The bundled samples as an (n, 480) array."""
    return np.stack([np.frombuffer(t.data, np.uint8) for t in sample_templates.values()])


def brute_force_pairs(templates, level=2):
    return [(i, j, zentrova.match(templates[i], templates[j], level).score)
            for i in range(len(templates)) for j in range(i + 1, len(templates))
            if zentrova.match(templates[i], templates[j], level).matched]


def test_search_object_answers_as_the_one_shot_calls(gallery):
    with zentrova.Search(threads=3) as search:
        for probe in gallery:
            for level in (0, 2, 4):
                assert search.identify(probe, gallery, level) == \
                    zentrova.identify(probe, gallery, level)
                with_scores = search.identify(probe, list(map(bytes, gallery)), level,
                                              with_scores=True)
                expected = zentrova.identify(probe, gallery, level, with_scores=True)
                assert with_scores.index == expected.index
                assert np.array_equal(with_scores.scores, expected.scores)
        for level in (0, 2, 4):
            found = search.find_duplicates(gallery, level)
            assert found == zentrova.find_duplicates(gallery, level, threads=2)
            assert [tuple(p) for p in found.pairs] == brute_force_pairs(gallery, level)
            assert found.complete and found.total == len(gallery) * (len(gallery) - 1) // 2
        assert search.identify(gallery[0], []) == (None, None)
        assert search.find_duplicates(gallery[:1]).pairs == []
    assert search.closed


def test_duplicate_search_reports_progress_and_stops_when_asked(gallery):
    seen = []
    with zentrova.Search() as search:
        full = search.find_duplicates(gallery, progress=lambda done, total: seen.append(
            (done, total)))
        assert seen[-1] == (full.total, full.total)
        assert [d for d, _ in seen] == sorted(d for d, _ in seen)
        assert {t for _, t in seen} == {full.total}

        calls = []

        def stop_at_once(done, total):
            calls.append(done)
            return False

        stopped = search.find_duplicates(gallery, progress=stop_at_once)
        assert len(calls) == 1 and not stopped.complete
        assert stopped.done == calls[0] < stopped.total
        assert set(stopped.pairs) <= set(full.pairs)

        def interrupt(done, total):
            raise KeyboardInterrupt

        with pytest.raises(KeyboardInterrupt):
            search.find_duplicates(gallery, progress=interrupt)
        # The object is still usable after a stopped search.
        assert search.find_duplicates(gallery) == full


def test_a_callback_calling_its_own_search_object_is_refused(gallery):
    with zentrova.Search(2) as search:
        answers = []

        def nested(done, total):
            try:
                search.identify(gallery[0], gallery)
            except zentrova.ZentrovaError as error:
                answers.append((error.code, error.name))
            with pytest.raises(RuntimeError, match="own callback"):
                search.close()
            return False

        search.find_duplicates(gallery, progress=nested)
        assert answers == [(zentrova.SEARCH_BUSY, "SEARCH_BUSY")]
        assert not search.closed


def test_closed_search_objects_refuse_calls_and_close_waits_for_calls(gallery):
    search = zentrova.Search(2)
    started, release = threading.Event(), threading.Event()
    results = []

    def slow(done, total):
        started.set()
        release.wait(10)

    worker = threading.Thread(target=lambda: results.append(
        search.find_duplicates(gallery, progress=slow)))
    worker.start()
    started.wait(10)
    closer = threading.Thread(target=search.close)
    closer.start()
    closer.join(0.2)
    assert closer.is_alive() and not search.closed  # waits for the call under way
    release.set()
    worker.join()
    closer.join()
    assert search.closed and results[0].complete
    with pytest.raises(ValueError, match="closed"):
        search.identify(gallery[0], gallery)
    search.close()  # a second close does nothing


def test_galleries_on_disk_are_searched_in_place(gallery, tmp_path):
    names = [f"entry-{i}" for i in range(len(gallery))]
    on_disk = zg.create(tmp_path / "g", gallery, names)
    with zentrova.Search() as search:
        assert search.identify(gallery[3], on_disk) == search.identify(gallery[3], gallery)
        assert search.find_duplicates(on_disk) == search.find_duplicates(gallery)
    with pytest.raises(ValueError, match="uint8"):
        zentrova.identify(gallery[0], gallery.astype(np.int16))


FVC = DATA / "FVC2002_DB1_B"


def test_an_fvc_original_read_with_pil_is_found_in_a_gallery_and_its_duplicates(cli, tmp_path):
    """The README's Python example: originals (388 x 374) read with PIL,
    extracted with the finger fit, a gallery made of them, searched for one
    probe and for prints enrolled twice, with progress."""
    originals = sorted(FVC.glob("*.tif"))
    if not originals:
        pytest.skip(f"FVC originals not found in {FVC}")
    templates, names = [], []
    for path in originals:
        try:
            templates.append(zentrova.extract(Image.open(path), fit="finger"))
        except zentrova.ExtractionRejected:
            continue
        names.append(path.stem)  # FINGER_IMPRESSION
    assert len(templates) > len(originals) * 3 // 4
    # The command line's template of the same file.
    out = tmp_path / "first.bin"
    subprocess.run([cli, "extract", "--fit", "finger", str(FVC / f"{names[0]}.tif"), "-o",
                    str(out)], check=True, capture_output=True)
    assert templates[0].data == out.read_bytes()

    finger = [name.split("_")[0] for name in names]
    probe, rest = templates[0], templates[1:]
    on_disk = zg.create(tmp_path / "gallery", rest, names[1:])
    seen = []
    with zentrova.Search(threads=4) as search:
        found = search.identify(probe, on_disk)
        assert found.index is not None
        assert finger[1 + found.index] == finger[0]
        assert on_disk.identifiers()[found.index] == names[1 + found.index]

        twins = search.find_duplicates(templates, progress=lambda done, total: seen.append(done))
    assert twins.complete and seen[-1] == twins.total
    assert len(twins.pairs) > len(set(finger))
    assert all(finger[p.first] == finger[p.second] for p in twins.pairs)  # no impostor
