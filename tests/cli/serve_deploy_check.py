"""Checks the Kubernetes manifests docs/serve.md shows and the Containerfile.

  serve_deploy_check.py DOCS CONTAINERFILE [REPEX]

Parses every ```yaml block of DOCS with PyYAML and checks what the service
needs of them: a Deployment whose readiness probe is /readyz and liveness
probe /healthz on the container's port, that runs as a user other than root
with requests and a memory limit, mounts the token where its --token-file
says and a writable /tmp; a Service onto that port; a HorizontalPodAutoscaler
of that Deployment on repex_serve_queue_length. Prints the Deployment's
arguments, one a line, for the caller to start repex serve with. The
Containerfile must start from Debian slim, end as a numeric non-root user and
install fonts; with REPEX (the built command), the packages its last stage
installs must bring every library the command loads (ldd, dpkg -S, apt-cache
depends). Exits 1 with the reasons when any check fails."""
import os
import re
import subprocess
import sys

import yaml

docs, containerfile = sys.argv[1:3]
program = sys.argv[3] if len(sys.argv) > 3 else None
faults = []


def check(ok, what):
    if not ok:
        faults.append(what)


text = open(docs, encoding="utf-8").read()
documents = []
for block in re.findall(r"```yaml\n(.*?)```", text, re.S):
    documents += [d for d in yaml.safe_load_all(block) if d]
kinds = {d["kind"]: d for d in documents}
check(set(kinds) >= {"Deployment", "Service", "HorizontalPodAutoscaler"},
      "the manifests are %s" % sorted(kinds))
deployment = kinds.get("Deployment", {})
pod = deployment.get("spec", {}).get("template", {}).get("spec", {})
containers = pod.get("containers", [])
check(len(containers) == 1, "the Deployment has one container")
container = containers[0] if containers else {}
ports = {p.get("name"): p.get("containerPort") for p in container.get("ports", [])}
args = container.get("args", [])
port_arg = [a.split("=", 1)[1] for a in args if a.startswith("--port=")]
check(port_arg and int(port_arg[0]) in ports.values(), "--port is the container's port")
for probe, path in (("readinessProbe", "/readyz"), ("livenessProbe", "/healthz")):
    get = container.get(probe, {}).get("httpGet", {})
    check(get.get("path") == path, "%s asks %s" % (probe, path))
    check(get.get("port") in ports or get.get("port") in ports.values(),
          "%s asks the container's port" % probe)
security = pod.get("securityContext", {})
check(security.get("runAsNonRoot") is True and security.get("runAsUser", 0) != 0,
      "the pod runs as a user other than root")
resources = container.get("resources", {})
check("cpu" in resources.get("requests", {}) and "memory" in resources.get("requests", {}),
      "the container requests cpu and memory")
check("memory" in resources.get("limits", {}), "the container has a memory limit")
mounts = {m["mountPath"]: m for m in container.get("volumeMounts", [])}
token = [a.split("=", 1)[1] for a in args if a.startswith("--token-file=")]
check(token and any(token[0].startswith(m + "/") for m in mounts),
      "the token file is in a mounted volume")
check("/tmp" in mounts, "/tmp is a volume (the root file system is read-only)")
labels = deployment.get("spec", {}).get("template", {}).get("metadata", {}).get("labels", {})
service = kinds.get("Service", {})
check(service.get("spec", {}).get("selector", {}).items() <= labels.items() and
      service.get("spec", {}).get("selector"), "the Service selects the Deployment's pods")
check(all(p.get("targetPort") in ports or p.get("targetPort") in ports.values()
          for p in service.get("spec", {}).get("ports", [])),
      "the Service sends to the container's port")
hpa = kinds.get("HorizontalPodAutoscaler", {}).get("spec", {})
check(hpa.get("scaleTargetRef", {}).get("name") == deployment.get("metadata", {}).get("name") and
      hpa.get("scaleTargetRef", {}).get("kind") == "Deployment",
      "the autoscaler scales the Deployment")
names = [m.get("pods", {}).get("metric", {}).get("name") for m in hpa.get("metrics", [])]
check("repex_serve_queue_length" in names, "the autoscaler follows repex_serve_queue_length")
grace = [int(a.split("=", 1)[1]) for a in args if a.startswith("--grace=")]
check(grace and pod.get("terminationGracePeriodSeconds", 30) > grace[0],
      "terminationGracePeriodSeconds outlasts --grace")

lines = [l.strip() for l in open(containerfile, encoding="utf-8")]
froms = [l.split()[1] for l in lines if l.startswith("FROM ")]
check(froms and all(f.startswith("debian:") and f.endswith("-slim") for f in froms),
      "the Containerfile builds on Debian slim (%s)" % froms)
users = [l.split()[1] for l in lines if l.startswith("USER ")]
check(users and users[-1].split(":")[0].isdigit() and users[-1].split(":")[0] != "0",
      "the image runs as a numeric user other than root")
check(any("fonts-" in l for l in lines), "the image installs fonts")

if program:
    stage = open(containerfile, encoding="utf-8").read().split("\nFROM ")[-1]
    install = re.search(r"apt-get install(.*?)(&&|$)", stage.replace("\\\n", " "), re.S)
    packages = [w for w in install.group(1).split() if not w.startswith("-")] if install else []
    check(packages, "the last stage installs packages")
    closure = set(subprocess.run(
        ["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
         "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances"] + packages,
        capture_output=True, text=True).stdout.split("\n"))
    closure = {l for l in closure if l and not l.startswith(" ")}
    libraries = set()
    for binary in (program, os.path.join(os.path.dirname(program), "../librepex.so.0")):
        if os.path.exists(binary):
            out = subprocess.run(["ldd", binary], capture_output=True, text=True).stdout
            # Not repex's own library, nor a sanitizer build's runtimes.
            libraries |= {m for m in re.findall(r"=> (/\S+)", out)
                          if not re.search(r"librepex|lib(a|ub|l|t)san", m)}
    for library in sorted(libraries):
        owner = subprocess.run(["dpkg", "-S", os.path.realpath(library)], capture_output=True,
                               text=True).stdout or subprocess.run(
            ["dpkg", "-S", library], capture_output=True, text=True).stdout
        package = owner.split(":")[0]
        check(package in closure, "the image lacks %s (of %s)" % (package or "?", library))

if faults:
    print("\n".join("fault: " + f for f in faults))
    sys.exit(1)
print("\n".join(args))
