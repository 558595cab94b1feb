"""Whole-finger records from Python: extraction, the symmetric calibrated
score, malformed records, and the ranked and duplicate searches."""

import numpy as np
import pytest

import zentrova


@pytest.fixture(scope="module")
def sample_records(sample_images):
    return {name: zentrova.extract_record(image) for name, image in sample_images.items()}


def test_scores_are_symmetric_and_separate_fingers(sample_records):
    names = sorted(sample_records)
    for a in names:
        for b in names:
            ab = zentrova.compare_records(sample_records[a], sample_records[b])
            assert ab == zentrova.compare_records(sample_records[b], sample_records[a])
            assert ab >= 0
    same = zentrova.compare_records(sample_records["finger1_1"], sample_records["finger1_2"])
    other = zentrova.compare_records(sample_records["finger1_1"], sample_records["finger2_1"])
    assert same >= zentrova.RECORD_SCORE_FMR_1E4 > other


def test_malformed_records_raise_with_their_code(sample_records):
    good = sample_records["finger1_1"]
    cases = [(b"", zentrova.RECORD_BAD_MAGIC),
             (b"FMR\0 21\0" + good[8:], zentrova.RECORD_BAD_MAGIC),
             (good[:-1], zentrova.RECORD_BAD_LENGTH)]
    for record, code in cases:
        with pytest.raises(zentrova.ZentrovaError) as error:
            zentrova.compare_records(record, good)
        assert error.value.code == code
    with pytest.raises(zentrova.ExtractionRejected):
        zentrova.extract_record(np.full((200, 200), 255, np.uint8))


def test_gallery_ranks_and_deduplicates(sample_records):
    names = sorted(sample_records)
    records = [sample_records[n] for n in names] + [sample_records["finger2_1"]]
    with zentrova.RecordGallery(records, threads=3) as gallery:
        assert len(gallery) == len(names) + 1
        best = gallery.identify(sample_records["finger2_1"], top=4, min_score=0)
        scores = [s for _, s in best]
        assert scores == sorted(scores, reverse=True)
        # Itself and its copy at the end tie: gallery order decides.
        assert [i for i, _ in best[:2]] == [names.index("finger2_1"), len(names)]
        assert best[0][1] == zentrova.compare_records(records[best[0][0]],
                                                      sample_records["finger2_1"])
        pairs = gallery.duplicates(zentrova.RECORD_SCORE_FMR_1E4)
        assert pairs == sorted(pairs)
        assert (names.index("finger2_1"), len(names), best[0][1]) in pairs
        with zentrova.RecordGallery(records, threads=1) as single:
            assert single.duplicates(zentrova.RECORD_SCORE_FMR_1E4) == pairs
            assert single.identify(sample_records["finger2_1"], top=4, min_score=0) == best
        with pytest.raises(zentrova.ZentrovaError):
            gallery.add(b"not a record")
