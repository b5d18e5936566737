"""The package installs with pip from Debian's setuptools, without any package index."""

import shutil
import subprocess
import sys

import zykio
from conftest import REPO


def test_pip_installs_the_package_without_an_index(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(REPO / "python", source,
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "build", "*.egg-info"))
    target = tmp_path / "target"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-index",
                    "--no-build-isolation", "--no-deps", "--target", str(target), str(source)],
                   check=True, capture_output=True, timeout=120)
    shown = subprocess.run(
        [sys.executable, "-c", "import zykio; print(zykio.__file__, zykio.__version__)"],
        cwd=tmp_path, env={"PYTHONPATH": str(target)}, check=True, capture_output=True,
        text=True, timeout=60).stdout.split()
    assert shown == [str(target / "zykio" / "__init__.py"), "1.0.0"]


def test_the_documented_examples_run_as_shown(tmp_path, zykhost, monkeypatch, capsys):
    page = (REPO / "docs" / "python.md").read_text()
    section = page.split("## Reading and writing", 1)[1].split("\n## ", 1)[0]
    example = section.split("```python\n", 1)[1].split("```", 1)[0]
    zykhost.run("--fountain", 70000, "ZYKExporter", tmp_path / "out.zyk", "nParticle1",
                check=True)
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "docs/python.md", "exec"), {})
    assert capsys.readouterr().out.startswith("70000 (Channel(name='Position'")
    assert zykio.open("big.zyk").count == 70000
    assert zykio.read("new.zyk").dtype.names == ("Position", "Color", "ID")
