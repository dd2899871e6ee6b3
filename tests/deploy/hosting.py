"""Shared by the hosting tests: podman set up for this machine, the Debian 12
base image made locally (no registry is reachable), the covermaker image
built from deploy/Containerfile, free loopback ports, and waiting for a
server."""
import os
import socket
import subprocess
import tempfile
import time
import urllib.request

SOURCE = os.environ["COVER_SOURCE_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))
BASE_IMAGE = "docker.io/library/debian:bookworm"
IMAGE = "localhost/covermaker:latest"
ENV = dict(os.environ, CONTAINERS_CONF=os.path.join(HERE, "containers.conf"))


def podman(*args, check=True, capture=True, timeout=1800, **kw):
    done = subprocess.run(["podman", "--runtime", "runc", *args], env=ENV, capture_output=capture,
                          timeout=timeout, **kw)
    if check and done.returncode != 0:
        raise AssertionError("podman %s: exit %d: %s" % (" ".join(args[:2]), done.returncode,
                                                          (done.stderr or b"").decode(errors="replace")[-2000:]))
    return done


def ensure_base_image():
    """The Containerfile's FROM, made with debootstrap and imported once per
    machine (a later run finds it in podman's store)."""
    if podman("image", "exists", BASE_IMAGE, check=False).returncode == 0:
        return
    with tempfile.TemporaryDirectory(dir="/var/tmp") as root:
        subprocess.run(["debootstrap", "--variant=minbase", "bookworm", root,
                        "http://deb.debian.org/debian"], check=True, capture_output=True, timeout=1500)
        tar = subprocess.Popen(["tar", "-C", root, "-c", "."], stdout=subprocess.PIPE)
        podman("import", "-", BASE_IMAGE, stdin=tar.stdout)
        tar.wait()


def build_image():
    """The covermaker image from the repository, as a user builds it (podman
    keeps the layers: a rebuild of unchanged sources is quick)."""
    ensure_base_image()
    podman("build", "--pull=never", "--network", "host", "--format", "docker",
           "-t", IMAGE, "-f", os.path.join(SOURCE, "deploy", "Containerfile"), SOURCE)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out after %ss waiting for %s" % (seconds, what))


def get(url, timeout=10, headers=None):
    req = urllib.request.Request(url, headers=headers or {})
    with urllib.request.urlopen(req, timeout=timeout) as r:
        return r.status, dict((k.lower(), v) for k, v in r.getheaders()), r.read()


def answers(url):
    try:
        return get(url, timeout=2)[0] == 200
    except OSError:
        return False


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False
