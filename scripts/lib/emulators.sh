# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by scripts/test-cross: programs of another architecture run here through qemu-user,
# which binfmt_misc hands them to. Registered with the F flag, the kernel opens the emulator
# once, so that it also runs inside a build's chroot and namespaces.

# Registers the emulator for a Debian architecture unless it is there; says why where it
# cannot be.
register_emulator() {  # debian-architecture
  local architecture=$1 name line emulator
  case $architecture in
    i386) name=i386 ;;
    arm64) name=aarch64 ;;
    armhf | armel) name=arm ;;
    s390x) name=s390x ;;
    ppc64el) name=ppc64le ;;
    riscv64) name=riscv64 ;;
    *)
      echo "no emulator is known for $architecture"
      return 1
      ;;
  esac
  local binfmt=/proc/sys/fs/binfmt_misc
  if ! mountpoint -q "$binfmt"; then
    mount -t binfmt_misc binfmt_misc "$binfmt" || {
      echo "binfmt_misc cannot be mounted on $binfmt"
      return 1
    }
  fi
  if [ ! -e "$binfmt/qemu-$name" ]; then
    if [ "$name" = i386 ]; then
      # Debian's qemu-user-static leaves i386 out on amd64, which runs it natively where the
      # processor has a 32-bit mode; a virtual machine may have none.
      emulator=$(command -v qemu-i386-static) || {
        echo "qemu-i386-static is missing"
        return 1
      }
      line=":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00"
      line+=":\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff"
      line+=":$emulator:F"
    else
      line=$(cat "/usr/lib/binfmt.d/qemu-$name.conf" 2>/dev/null) || {
        echo "/usr/lib/binfmt.d/qemu-$name.conf is missing (qemu-user-static)"
        return 1
      }
    fi
    echo "$line" >"$binfmt/register" || {
      echo "binfmt_misc refused the emulator for $architecture: $line"
      return 1
    }
  fi
  grep -qx enabled "$binfmt/qemu-$name" || {
    echo "the emulator for $architecture is registered but disabled ($binfmt/qemu-$name)"
    return 1
  }
  sed -n 's/^interpreter /emulator: /p' "$binfmt/qemu-$name"
}
