"""Images of any size, resolution and kind into templates: the fit to the
frame, PIL images and files, the stage pictures and the scanner capture."""

import ctypes
import json
import os
import socket
import struct
import subprocess
import threading
import time

import numpy as np
import pytest
from PIL import Image

import zentrova


def in_margin(image, left, top, right, bottom, background=255):
    """The image inside a margin, as a larger sensor would deliver it."""
    framed = np.full((image.shape[0] + top + bottom, image.shape[1] + left + right), background,
                     np.uint8)
    framed[top:top + image.shape[0], left:left + image.shape[1]] = image
    return framed


def cli_extract(cli, path, *options):
    """The command-line program's template of an image file and its JSON
    report of the fit (None for the template when it was rejected)."""
    out = path.with_suffix(".cli.bin")
    run = subprocess.run([cli, "extract", str(path), "-o", str(out), "--json", *options],
                         capture_output=True, text=True)
    report = json.loads(run.stdout)
    return (out.read_bytes() if run.returncode == 0 else None), report


@pytest.fixture(scope="module")
def larger_prints(sample_images):
    """Samples in margins of other sizes: wider, taller and smaller than the frame."""
    one, two = sample_images["finger1_1"], sample_images["finger2_2"]
    return {
        "wide": in_margin(one, 150, 20, 40, 60),
        "tall-grey": in_margin(two, 10, 120, 30, 5, background=190),
        "cropped": one[30:290, 20:250].copy(),
    }


@pytest.mark.parametrize("fit, dpi, options", [
    ("finger", None, []),
    ("auto", None, ["--fit", "auto"]),
    ("centre", None, ["--fit", "centre"]),
    ("finger", 569, ["--fit", "finger", "--dpi", "569"]),
    ("centre", 540, ["--fit", "centre", "--dpi", "540"]),
    # A PNG stating two resolutions, taken from the file by both.
    ("finger", "auto", ["--fit", "finger", "--dpi", "auto"]),
])
def test_extract_of_any_size_gives_the_command_line_template(larger_prints, cli, tmp_path, fit,
                                                              dpi, options):
    extracted = 0
    for name, image in larger_prints.items():
        path = tmp_path / f"{name}.png"
        Image.fromarray(image).save(path, dpi=(450, 540))
        source = path if dpi == "auto" else image
        try:
            template = zentrova.extract(source, fit=fit, dpi=dpi).data
        except zentrova.ExtractionRejected:
            template = None
        expected, report = cli_extract(cli, path, *options)
        assert template == expected, (name, fit, dpi)
        extracted += template is not None
        frame = zentrova.fit_frame(source, fit=fit, dpi=dpi)
        assert frame.image.shape == (320, 280)
        fitted = report["source"]
        assert (frame.left, frame.top, frame.rule) == (fitted["left"], fitted["top"],
                                                       fitted["fit"]), name
        if dpi is not None:
            assert [frame.width, frame.height] == fitted["resampled"]
    assert extracted >= 2


def test_the_resolution_a_file_states_is_read_as_the_command_line_reads_it(larger_prints, cli,
                                                                         tmp_path):
    image = larger_prints["wide"]
    for name, options in (("inches.tif", {"dpi": (450, 540)}),
                          ("centimetres.tif", {"x_resolution": 177.2, "y_resolution": 212.6,
                                               "resolution_unit": 3}),
                          ("stated.png", {"dpi": (450, 540)})):
        path = tmp_path / name
        Image.fromarray(image).save(path, **options)
        assert zentrova.read_image(path)[1] == (450, 540), name
        assert zentrova.extract(path, dpi="auto").data == \
            cli_extract(cli, path, "--dpi", "auto")[0], name
    for name, options in (("none.tif", {}),
                          ("unitless.tif", {"x_resolution": 450, "y_resolution": 540,
                                            "resolution_unit": 1}),
                          ("none.png", {})):
        path = tmp_path / name
        Image.fromarray(image).save(path, **options)
        assert zentrova.read_image(path)[1] is None, name
        with pytest.raises(ValueError, match="states no resolution"):
            zentrova.extract(path, dpi="auto")
        run = subprocess.run([cli, "extract", str(path), "-o", str(tmp_path / "x.bin"), "--dpi",
                              "auto"], capture_output=True, text=True)
        assert run.returncode == 2 and "no resolution" in run.stderr, name


def test_frame_sized_images_are_taken_as_they_are(sample_images):
    image = sample_images["finger1_1"]
    for fit in ("finger", "centre", "auto"):
        frame = zentrova.fit_frame(image, fit=fit)
        assert np.array_equal(frame.image, image)
        assert (frame.left, frame.top, frame.rule) == (0, 0, "none")
    assert zentrova.extract(image) == zentrova.extract(image.tobytes()) == \
        zentrova.extract(image, dpi=500)


def test_pil_images_and_files_give_the_array_template(sample_images, larger_prints, cli,
                                                      tmp_path):
    gray = larger_prints["wide"]
    expected = zentrova.extract(gray)
    tiff = tmp_path / "wide.tif"
    Image.fromarray(gray).save(tiff)
    assert zentrova.extract(Image.fromarray(gray)) == expected
    assert zentrova.extract(tiff) == zentrova.extract(str(tiff)) == expected
    # Colour and transparency turned gray as the command line turns them.
    rng = np.random.default_rng(5)
    tint = rng.integers(-40, 40, (*gray.shape, 3))
    rgb = np.clip(gray[..., None].astype(int) + tint, 0, 255).astype(np.uint8)
    rgba = np.dstack([rgb, np.where(gray > 128, 200, 255).astype(np.uint8)])
    deep = (gray.astype(np.uint16) << 8) | rng.integers(0, 256, gray.shape).astype(np.uint16)
    for name, pixels in (("rgb", rgb), ("rgba", rgba), ("16-bit", deep)):
        png = tmp_path / f"{name}.png"
        Image.fromarray(pixels).save(png)
        assert zentrova.extract(Image.open(png)).data == cli_extract(cli, png)[0], name


def test_fit_errors_carry_the_library_code_names(sample_images):
    image = sample_images["finger1_1"]
    cases = [
        (np.zeros((10, 9000), np.uint8), None, zentrova.FIT_BAD_SIZE, "FIT_BAD_SIZE"),
        (np.zeros((0, 10), np.uint8), None, zentrova.FIT_BAD_SIZE, "FIT_BAD_SIZE"),
        (image, 20, zentrova.FIT_BAD_RESOLUTION, "FIT_BAD_RESOLUTION"),
        (image, (500, 0), zentrova.FIT_BAD_RESOLUTION, "FIT_BAD_RESOLUTION"),
        (np.zeros((10, 8000), np.uint8), 400, zentrova.FIT_BAD_RESOLUTION, "FIT_BAD_RESOLUTION"),
    ]
    for pixels, dpi, code, name in cases:
        with pytest.raises(zentrova.ZentrovaError) as caught:
            zentrova.extract(pixels, dpi=dpi)
        assert (caught.value.code, caught.value.name) == (code, name)
        assert name in str(caught.value)
    with pytest.raises(ValueError, match="fit must be"):
        zentrova.extract(image, fit="left")
    with pytest.raises(ValueError, match="states no resolution"):
        zentrova.extract(image, dpi="auto")
    with pytest.raises(zentrova.ExtractionRejected) as caught:
        zentrova.extract(np.full((480, 640), 255, np.uint8))
    assert (caught.value.code, caught.value.name) == (0, "REJECTED")


def test_stages_are_the_command_line_pictures_in_order(larger_prints):
    image = larger_prints["wide"]
    seen = zentrova.stages(image)
    names = list(seen)
    assert names[0] == "input" and names[-1] == "bridged-skeleton"
    assert {"normalized", "orientation", "ridge-map", "skeleton"} <= set(names)
    assert np.array_equal(seen["input"], zentrova.fit_frame(image).image)
    assert seen["block-direction"].shape == (20, 17)
    assert all(p.dtype == np.uint8 and p.ndim == 2 for p in seen.values())
    assert seen.code == zentrova.OK and seen.template == zentrova.extract(image)

    blank = zentrova.stages(np.full((320, 280), 255, np.uint8))
    assert blank.code == zentrova.REJECTED and blank.template is None
    assert "input" in blank and "skeleton" not in blank


def _libfprint_available():
    try:
        ctypes.CDLL("libfprint-2.so.2")
        return True
    except OSError:
        return False


def _feed(path, image, patience=10.0):
    """libfprint's virtual image device: width and height as native 32-bit
    integers, then the rows, once the device listens on its socket."""
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
                connection.connect(str(path))
                connection.sendall(struct.pack("=ii", image.shape[1], image.shape[0])
                                   + image.tobytes())
                return
        except OSError:
            time.sleep(0.05)


def test_capture_from_the_virtual_scanner_gives_the_fitted_template(sample_images, tmp_path,
                                                                    monkeypatch):
    if not _libfprint_available():
        if os.environ.get("ZENTROVA_REQUIRE_DEVICES") == "1":
            pytest.fail("libfprint-2.so.2 cannot be loaded (Debian package libfprint-2-2)")
        pytest.skip("libfprint-2.so.2 cannot be loaded (Debian package libfprint-2-2)")
    device = tmp_path / "device"
    monkeypatch.setenv("FP_VIRTUAL_IMAGE", str(device))
    frame = in_margin(sample_images["finger1_1"], 40, 10, 40, 10)
    feeder = threading.Thread(target=_feed, args=(device, frame))
    feeder.start()
    try:
        shot = zentrova.capture(0)
    finally:
        feeder.join()
    fitted = zentrova.fit_frame(frame)
    assert np.array_equal(shot.image, fitted.image)
    assert shot.template == zentrova.extract(frame)

    with pytest.raises(zentrova.ZentrovaError) as caught:
        zentrova.capture(1)  # the virtual device is the only one
    assert (caught.value.code, caught.value.name) == (zentrova.DEVICE_ERROR, "DEVICE_ERROR")
