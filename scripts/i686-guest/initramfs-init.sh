#!/bin/busybox sh
# The emulated PC's first program, from its small start-up image: loads the
# drivers of the virtio disks and of ext4 (the 686 kernel has them as
# modules), mounts the first disk and hands over to the root filesystem's
# own first program.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t devtmpfs dev /dev
while read -r module; do insmod "/modules/$module"; done </modules/order
for _ in $(seq 200); do [ -b /dev/vda ] && break; sleep 0.05; done
mount -t ext4 /dev/vda /root || { echo "initramfs: cannot mount /dev/vda" >/dev/console; poweroff -f; }
umount /proc
mount --move /dev /root/dev
exec switch_root /root /sbin/quenlow-guest-init
